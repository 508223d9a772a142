// The directory list, read whole and checked first, then a run of records
// at a time, each checked again against what was read first.
#include "dirlst.h"

#include <cstring>

#include "boardfiles.h"
#include "dostext.h"

bool filefieldof(const unsigned char* record, char* out) {
  int n = 0;
  for (; n < filefield && record[n] != '\0'; n++) {
    if (record[n] < 0x20) return false;
    out[n] = char(record[n]);
  }
  out[n] = '\0';
  rtrim(out);
  return true;
}

namespace {

// FNV-1a over 32-bit words (a record is 24 of them): a multiply every 4
// bytes, which a 386 feels, and a list changed anywhere in a run changes
// it. (The compiler's own copy of a word: kez.exe's memcpy is a call.)
static_assert(recordsize % 4 == 0, "a record is whole words");
uint32_t digestof(const unsigned char* p, long n) {
  uint32_t h = 2166136261u;
  for (long k = 0; k < n; k += 4) {
    uint32_t w;
    __builtin_memcpy(&w, p + k, 4);
    h = (h ^ w) * 16777619u;
  }
  return h;
}

// The list, open: on DOS opened again for each read, and closed after it.
#ifdef KEZ_DOS
constexpr bool reopen = true;
#else
constexpr bool reopen = false;
#endif
hostfile listopen(const dirlst_struct* d) { return reopen ? hostopenread(d->path) : d->f; }
bool listdone(hostfile f) { return !reopen || hostclose(f); }

// The count of records in run r.
int runcount(const dirlst_struct* d, int32_t r) {
  return d->records - r * listmax < listmax ? int(d->records - r * listmax) : listmax;
}

// The bytes of run r, which holds count records, into scratch: false where
// fewer came (a read that failed the host layer has told; one cut short is
// the list's change).
bool readrun(hostfile f, int32_t r, int count, unsigned char* scratch, bool* readerror) {
  const long want = long(count) * recordsize;
  const long got = hostpread(f, scratch, want, int64_t(r) * listmax * recordsize);
  *readerror = got < 0;
  return got == want;
}

// The end of the explanation of a list changed during the run.
const char* const changed =
    "'s directory list, changed while kez worked through it; the listings before were named by the list as it was: "
    "run kez again for the rest.";

// A list that fails its check, with code 2: the caller names the
// conference that names it.
bool refused(run_struct* run, dirlst_struct* d) {
  closedirlst(d);
  return failed(run, exiteof, d->path);
}

// What the check tells of a run's records: the first one that is no
// record of a list, and why, or 0 for none.
constexpr int recordok = 0, recordcontrol = 1, recordsort = 2;
int checkrun(const unsigned char* scratch, int count, int* bad) {
  for (int k = 0; k < count; k++) {
    char file[filefield + 1];
    *bad = k;
    if (!filefieldof(scratch + k * recordsize, file)) return recordcontrol;
    if (scratch[k * recordsize + sortat] > sortmax) return recordsort;
  }
  return recordok;
}

}  // namespace

bool readdirlst(run_struct* run, const char* dirlst, dirlst_struct* d, unsigned char* scratch) {
  strcpy(d->path, dirlst);
  d->f = hostopenread(dirlst);
  d->records = 0;
  d->held = false;
  if (d->f == hostnofile) return failed(run, exitopen, dirlst);
  keepdirlst(run, d->f, dirlst);
  d->size = hostopensize(d->f);
  if (d->size < 0) d->size = hostfilesize(d->f);
  if (d->size < 0) return refused(run, d);
  if (leftover(d->size, recordsize) != 0) {
    explain(where(dirlst), " holds ", d->size,
            " bytes, not a whole number of 96-byte records, so it may be no directory list.");
    return refused(run, d);
  }
  if (quotient(d->size, recordsize) > dirrecordsmax) {
    explain(where(dirlst), " holds ", quotient(d->size, recordsize), " records, more than the 32,767 of any directory list.");
    return refused(run, d);
  }
  d->records = int32_t(quotient(d->size, recordsize));
  for (int32_t r = 0; r < dirruns(d); r++) {
    const int count = runcount(d, r);
    bool readerror;
    if (!readrun(d->f, r, count, scratch, &readerror)) {
      if (!readerror) explain(where(dirlst), " grew shorter while kez read it: run kez again.");
      return refused(run, d);
    }
    int bad;
    const int why = checkrun(scratch, count, &bad);
    const int64_t record = int64_t(r) * listmax + bad + 1;
    if (why == recordcontrol)
      explain("record ", record, " of ", where(dirlst), " names its listing with a control byte, so it may be no directory list.");
    if (why == recordsort)
      explain("record ", record, " of ", where(dirlst), " ends with the byte ", int64_t(scratch[bad * recordsize + sortat]),
              ", where every board's list holds its sort, 0 to 4, so it may be no directory list.");
    if (why != recordok) return refused(run, d);
    d->digest[r] = digestof(scratch, long(count) * recordsize);
  }
  d->held = dirruns(d) == 1;
  if (!reopen) return true;
  const bool closed = hostclose(d->f);
  d->f = hostnofile;
  return closed || failed(run, exiteof, dirlst);
}

void closedirlst(dirlst_struct* d) {
  if (d->f != hostnofile) hostclose(d->f);
  d->f = hostnofile;
}

bool readdirrun(run_struct* run, dirlst_struct* d, int32_t r, dirrun_struct* out, unsigned char* scratch) {
  out->count = 0;
  const int count = runcount(d, r);
  if (!d->held) {
    hostfile f = listopen(d);
    if (f == hostnofile) return failed(run, exitopen, d->path);
    bool readerror = false;
    bool same = hostfilesize(f) == d->size && readrun(f, r, count, scratch, &readerror) &&
                digestof(scratch, long(count) * recordsize) == d->digest[r];
    const bool closed = listdone(f);
    if (readerror || !closed) return failed(run, exiteof, d->path);
    if (!same) {
      explain("the records from ", int64_t(r) * listmax + 1, " on of ", where(d->path), ", conference ", int64_t(d->cnf),
              changed);
      return failed(run, exiteof, d->path);
    }
  }
  d->held = false;
  for (int k = 0; k < count; k++) {
    filefieldof(scratch + k * recordsize, out->file[k]);
    out->digest[k] = digestof(scratch + k * recordsize, recordsize);
  }
  out->count = int16_t(count);
  return true;
}

bool dirrecordsame(run_struct* run, const dirlst_struct* d, int32_t k, const dirrun_struct* out, int j) {
  hostfile f = listopen(d);
  if (f == hostnofile) return failed(run, exitopen, d->path);
  unsigned char bytes[recordsize + 1];
  const bool last = k == d->records - 1;
  const long want = last ? recordsize + 1 : recordsize;
  const long got = hostpread(f, bytes, want, int64_t(k) * recordsize);
  const bool closed = listdone(f);
  if (got < 0 || !closed) return failed(run, exiteof, d->path);
  if (got == recordsize && digestof(bytes, recordsize) == out->digest[j]) return true;
  explain("record ", int64_t(k) + 1, " of ", where(d->path), ", conference ", int64_t(d->cnf), changed);
  return failed(run, exiteof, d->path);
}

bool listingnamed(const char* file) {
  // Past a space, only the spaces and dots DOS drops from a name's end.
  const char* p = static_cast<const char*>(memchr(file, ' ', strlen(file)));
  while (p != nullptr && (*p == ' ' || *p == '.')) p++;
  if (p == nullptr || *p == '\0') return true;
  explain(file, " holds a space, where DOS ends a name: DOS would open another file.");
  return false;
}
