// The directory list, read whole and checked first, then a run of records
// at a time, each checked again against what was read first.
#include "dirlst.h"

#include <cstring>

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

// FNV-1a: a few instructions a byte, and a list changed anywhere in a run
// changes it.
uint32_t digestof(const unsigned char* p, long n) {
  uint32_t h = 2166136261u;
  for (long k = 0; k < n; k++) h = (h ^ p[k]) * 16777619u;
  return h;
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

// A list that fails its check, with code 2: the caller names the
// conference that names it.
bool refused(run_struct* run, const char* dirlst) { return failed(run, exiteof, dirlst); }

}  // namespace

bool readdirlst(run_struct* run, const char* dirlst, dirlst_struct* d, unsigned char* scratch) {
  strcpy(d->path, dirlst);
  hostfile f = hostopenread(dirlst);
  if (f == hostnofile) return failed(run, exitopen, dirlst);
  d->size = hostfilesize(f);
  bool ok = d->size >= 0;
  if (ok && d->size % recordsize != 0) {
    hostclose(f);
    explain(where(dirlst), " holds ", d->size,
            " bytes, not a whole number of 96-byte records, so it may be no directory list.");
    return refused(run, dirlst);
  }
  if (ok && d->size / recordsize > dirrecordsmax) {
    hostclose(f);
    explain(where(dirlst), " holds ", d->size / recordsize,
            " records, more than the 32,767 of any directory list.");
    return refused(run, dirlst);
  }
  d->records = ok ? int32_t(d->size / recordsize) : 0;
  for (int32_t r = 0; ok && r < dirruns(d); r++) {
    const int count = d->records - r * listmax < listmax ? int(d->records - r * listmax) : listmax;
    bool readerror;
    ok = readrun(f, r, count, scratch, &readerror);
    if (!ok && !readerror) explain(where(dirlst), " grew shorter while kez read it: run kez again.");
    for (int k = 0; ok && k < count; k++) {
      char file[filefield + 1];
      if (filefieldof(scratch + k * recordsize, file)) continue;
      hostclose(f);
      explain("record ", int64_t(r) * listmax + k + 1, " of ", where(dirlst),
              " names its listing with a control byte, so it may be no directory list.");
      return refused(run, dirlst);
    }
    if (ok) d->digest[r] = digestof(scratch, long(count) * recordsize);
  }
  ok = hostclose(f) && ok;
  return ok || failed(run, exiteof, dirlst);
}

bool readdirrun(run_struct* run, const dirlst_struct* d, int32_t r, dirrun_struct* out, unsigned char* scratch) {
  out->count = 0;
  hostfile f = hostopenread(d->path);
  if (f == hostnofile) return failed(run, exitopen, d->path);
  const int count = d->records - r * listmax < listmax ? int(d->records - r * listmax) : listmax;
  bool readerror = false;
  bool same = hostfilesize(f) == d->size && readrun(f, r, count, scratch, &readerror) &&
              digestof(scratch, long(count) * recordsize) == d->digest[r];
  const bool closed = hostclose(f);
  if (readerror || !closed) return failed(run, exiteof, d->path);
  if (!same) {
    explain(where(d->path), " changed while kez worked through it: its records from ",
            int64_t(r) * listmax + 1, " on are not what they were, and are left for the next run.");
    return failed(run, exiteof, d->path);
  }
  for (int k = 0; k < count; k++) filefieldof(scratch + k * recordsize, out->file[k]);
  out->count = int16_t(count);
  return true;
}
