// The directory list, read a run of records at a time through DOS text
// reading.
#include "dirlst.h"

#include <cstring>

int16_t readrecords(dostext_struct* f, dir_list_struct* list) {
  int16_t count = 0;
  for (; count < listmax; count++) {
    dir_list_struct* r = &list[count];
    memset(r, 0, sizeof *r);
    if (!dosgets(f, r->file, sizeof r->file) || !dosgets(f, r->dir, sizeof r->dir) ||
        !dosgets(f, r->desc, sizeof r->desc) || !dosgets(f, r->sort, sizeof r->sort))
      break;
  }
  return count;
}

bool wholerecords(const dostext_struct* f, int16_t count) {
  return count == listmax || f->delivered == int64_t(count) * recordsize;
}

// DOS text reading drops CRs, so where a run stops is no multiple of a
// record's 96 bytes.
bool readdirlst(run_struct* run, const char* dirlst, dir_list_struct* list, int16_t* numdir, int64_t* at) {
  dostext_struct dir_f;
  *numdir = 0;
  if (!dosopenat(&dir_f, dirlst, *at)) return failed(run, exitopen, dirlst);
  const int16_t count = readrecords(&dir_f, list);
  // A list cut short by the end of its data is complete; one cut short by a
  // read error is not, and repairing only part of it would look like success.
  const bool ok = !dir_f.failed;
  *at = dostell(&dir_f);
  // A file of the wrong kind (a text file named in the list's place) reads
  // as a few odd records, or none: success with nothing done, were it
  // taken as a list.
  const bool whole = wholerecords(&dir_f, count);
  dosclose(&dir_f);
  if (!ok) return failed(run, exiteof, dirlst);
  if (!whole) {
    explain(dirlst, " holds ", dir_f.delivered, " bytes, not a whole number of 96-byte records, so it may be no directory list.");
    explain("line 31 of the conference's block in the conference-names file must name its directory list.");
    return failed(run, exiteof, dirlst);
  }
  *numdir = count;
  return true;
}
