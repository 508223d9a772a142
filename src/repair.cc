// The repair of a conference's listings: its directory list's, a run of
// records at a time, then its upload listings; and the walk of /a over
// every conference.
#include "repair.h"

#include <cstdio>
#include <cstring>

#include "boardfiles.h"
#include "dirlst.h"
#include "relative.h"
#include "scan.h"

// With /l, a line that gets a bar, or that the board reads otherwise than
// it looks (which kez leaves for the sysop to judge). A listing's ANSI
// colour codes and other control bytes would act on the console, so every
// byte that is not printable ASCII shows as a dot.
void showline(fileoff line, const char* tag, const unsigned char* text, size_t len) {
  char out[showcols + 2];
  char* p = putnumber(puttext(out, "  line "), line);
  p = puttext(puttext(p, tag), ": ");
  for (size_t k = 0; k < len && p < out + showcols; k++)
    *p++ = text[k] >= 0x20 && text[k] < 0x7f ? char(text[k]) : '.';
  *p++ = '\n';
  *p = '\0';
  say(out);
}

namespace {

// The listing id, counted by its scan: kept in the slot the table had for
// it, which nothing took meanwhile, while the table has room.
void remembercounted(run_struct* t, hostid_struct* s, const hostid_struct& id) {
  if (t->seencount >= seenfull) return;
  *s = id;
  t->seencount++;
}

// The end of a look's progress line: how many of the listing's lines would
// get a bar.
void printcount(int64_t found) {
  say("  (");
  say(saynumber(found));
  say(found == 1 ? " line would get a bar)\n" : " lines would get a bar)\n");
  fflush(stdout);
}

// "#  1  c:\pcb\lists\games.dir", a listing's progress line so far.
void sayprogress(int32_t ordinal, const char* dirfile) {
  say("#");
  say(saynumber(ordinal, 3));
  say("  ");
  say(dirfile);
}

// The scan's block, and the directory list's runs read into it before it.
alignas(listblockalign) unsigned char block[listblockmax];
static_assert(long(listmax) * recordsize <= listblockmax, "a run of the directory list fits the block");

// " (Games)", a conference's name as the explanations show it beside its
// number; empty for a conference without one.
const char* shownname(const conference_struct* e) {
  static char shown[confnamemax + 3];
  shown[0] = '\0';
  if (e->name[0] != '\0') *puttext(puttext(puttext(shown, " ("), e->name), ")") = '\0';
  return shown;
}

// Where a listing that failed is named, so that the sysop knows what to
// mend: a record of the directory list (from 1), or one of the conference's
// upload listings (upload: 1 the public one, 2 the private one).
struct source_struct {
  const conference_struct* e;
  const char* dirlst;
  int32_t record;
  int upload;
};

// The fix is told for a listing missing from a directory that is there (a
// stale record), or one the record should not name, and for a relative path
// that is not there, where it was looked for; for any other failure the
// host layer has told it (fix "."). run is the run the listing failed in
// (fixed: its look or its repair).
const char* const fixmissing = ": correct it with the board's setup, or put the listing back.";
void explainsource(const run_struct* run, const source_struct& s, const char* file, const char* fix) {
  bool advised;
  const char* from = fromhere(run, file, &advised);
  if (advised)
    fix = ".";
  else if (from != nullptr && strcmp(fix, ".") == 0)
    fix = fixmissing;
  if (from == nullptr) from = "";
  if (s.upload > 0) {
    explain("conference ", s.e->number, shownname(s.e), " names ", file,
            s.upload == 1 ? " as its public upload listing, in " : " as its private upload listing, in ", where(s.e->from),
            from, fix);
    return;
  }
  const bool none = file[0] == '\0';
  explain("record ", s.record, " of ", where(s.dirlst), ", in conference ", s.e->number,
          shownname(s.e), ", names ", none ? "no listing" : file, from,
          none ? ": give it one with the board's setup, or remove it." : fix);
}

// A listing the board reads otherwise than an editor shows it: what the
// board makes of it and the mend, a line each; the run ends with
// exitmisread, naming the first such listing, unless a failure outranks
// it. Every bar the board would see is written all the same.
void explainmisread(run_struct* run, const char* file, const char* shown, const fixed_struct& got) {
  static const char* const told[] = {
      ": its lines end with LF alone, which PCBoard reads as one line; save it with CR LF line ends",
      ": lines stand after a ^Z, where PCBoard's listing ends and it shows none; remove the ^Z",
      ": a line of 120 bytes or more stands above a line of 32 spaces, which PCBoard then shows detached; cut it to 119",
      ": PCBoard reads a line as empty, after an empty line at an edge of its 8 KiB reads; remove that empty line",
  };
  // With LF line ends the line read as empty is one garbled line among many.
  const uint8_t bits = (got.told & toldlf) != 0 ? got.told & ~toldlost : got.told;
  for (int k = 0; k < 4; k++) {
    if ((bits & (1 << k)) == 0) continue;
    const char* text = k == 0 && got.crseen ? ": some of its lines end with LF alone, which PCBoard reads as part of the "
                                              "line; save it with CR LF line ends"
                                            : told[k];
    explain(where(file), text, ", then run kez again.");
  }
  if (run->misread[0] == '\0') strcpy(run->misread, shown);
}

// The listing a record names, its ordinal the listing's in its conference,
// repaired, or with /n looked at: opened for reading only, its progress
// line telling how many of its lines need a bar. What it needed is counted
// in the run. An upload listing not there yet, in its directory, is no
// failure: the board makes it at the first upload. A failure names where
// the listing is named (s).
bool fixrecord(run_struct* run, const char* file, int32_t ordinal, const source_struct& s) {
  static uint32_t bars[barsmax(listblockmax)];
  char dirfile[pathmax];
  strcpy(dirfile, file);
  if (s.upload > 0 && hostnotyet(dirfile)) {
    sayprogress(ordinal, lowercase(dirfile));
    say("  (not there yet: the board makes it at the first upload)\n");
    fflush(stdout);
    return true;
  }
  // A name DOS would read otherwise, or a file of the board's own, is no
  // listing to repair: the record is to be corrected.
  const bool named = listingnamed(dirfile);
  hostfile pcb_f = !named ? hostnofile : run->look ? hostopenread(dirfile) : hostopenupdate(dirfile);
  hostid_struct id;
  const bool own = pcb_f != hostnofile && boardsown(run, pcb_f, dirfile, &id);
  if (own) hostclose(pcb_f);
  if (pcb_f == hostnofile || own) {
    explainsource(run, s, file, !named || own ? correctit : hostnotyet(dirfile) ? fixmissing : ".");
    return failed(run, exitopen, dirfile);
  }
  // The progress line goes out before the listing's work, so that a run
  // killed part way keeps its transcript: a look's, of a listing that one
  // read takes whole, goes out once it is read, with its count, in one
  // write.
  lowercase(dirfile);
  sayprogress(ordinal, dirfile);
  if (!run->look) say("\n");
  const int64_t size = hostopensize(pcb_f);
  if (!run->look || size < 0 || size > listblockmax) fflush(stdout);
  // A listing counted before in this look counts nothing more: the repair
  // bars it once, whatever names it. It is remembered once its scan has
  // counted it; one the system cannot tell apart is counted as if first
  // seen.
  const bool told = run->look && (id.a != 0 || id.b != 0);
  hostid_struct* const seen = told ? idslot(run->seen, seenbits, id) : nullptr;
  const bool again = told && sameid(*seen, id);
  fixed_struct got = {0, 0, false};
  const int how = run->look ? fixlook : run->show ? fixshow : 0;
  bool ok = again || fixlisting(pcb_f, block, listblockmax, bars, how, &got);
  // A listing another program saves in place while it is read can be read
  // torn, old bytes up to a block's end and new ones after, and the join
  // look like a line the board misreads: what is told is what a second
  // read finds too, which stops once it has.
  if (ok && got.told != 0) {
    fixed_struct twice;
    ok = fixlisting(pcb_f, block, listblockmax, bars, fixlook | got.told * fixagain, &twice);
    got.told &= twice.told;
  }
  const int64_t found = got.found;
  // With /l a look shows its lines after the count, from a second pass:
  // the bars it would write, and those already where no file is.
  const bool showlook = run->look && run->show && ok && !again;
  if (showlook) {
    printcount(found);
    ok = fixlisting(pcb_f, block, listblockmax, bars, fixlook | fixshow);
  }
  ok = hostclose(pcb_f) && ok;
  if (told && !again && ok) remembercounted(run, seen, id);
  if (run->look && !showlook) {
    if (ok && !again) {
      printcount(found);
    } else {
      say(again ? "  (counted above)\n" : "\n");
      fflush(stdout);
    }
  }
  if (!ok) {
    explainsource(run, s, file, ".");
    return failed(run, exitio, dirfile);
  }
  if (got.told != 0) explainmisread(run, file, dirfile, got);
  if (found > 0) {
    run->lines += found;
    run->listings++;
  }
  // What the repair will meet: a listing that needs bars and that it may
  // not write. The look's code stays as it is.
  if (run->look && found > 0 && !again) hostcanupdate(file);
  return true;
}

// The listings of a run of records of the list d (or of the upload
// listings, d null and upload naming the first one's kind), their ordinals
// going on from done: up to the first failure, but with /a, which reports
// each in its place; each record read again first, and a list changed
// meanwhile ends the conference there.
bool fixrecords(run_struct* run, const conference_struct* e, const char* dirlst, const dirrun_struct* list,
                int32_t done, int upload, const dirlst_struct* d) {
  for (int16_t dirnum = 0; dirnum < list->count; dirnum++) {
    if (d != nullptr && !dirrecordsame(run, d, done + dirnum, list, dirnum)) return false;
    const source_struct s = {e, dirlst, done + dirnum + 1, upload > 0 ? upload + dirnum : 0};
    if (fixrecord(run, list->file[dirnum], done + dirnum + 1, s)) continue;
    if (!run->all) return false;
    reportinplace(run);
  }
  return true;
}

// One conference of /a, whose entry is e: its line, then its listings; a
// failure is reported in its place. A conference with no file area is
// passed over.
void walkconference(run_struct* run, const conference_struct* e) {
  if (e->dirlst[0] == '\0') return;
  say("Conference ");
  say(saynumber(e->number));
  say("  ");
  say(e->dirlst);
  say("\n");
  fflush(stdout);
  if (!fixpcbdir(run, e)) reportinplace(run);
}

}  // namespace

// The directory list, checked whole, then a run of up to listmax records
// at a time, so that a list of any length is read into the fixed table;
// then the upload listings, as records of their own in the table, which the
// directory list no longer needs.
bool fixpcbdir(run_struct* run, const conference_struct* e) {
  static dirlst_struct d;
  static dirrun_struct list;
  d.cnf = e->number;
  if (!readdirlst(run, e->dirlst, &d, block)) {
    bool advised;
    const char* from = e->dirlst[0] != '\0' ? fromhere(run, e->dirlst, &advised) : nullptr;
    if (e->dirlst[0] != '\0')
      explain("conference ", e->number, shownname(e), " names ", e->dirlst, " as its directory list, in ", where(e->from),
              from != nullptr ? from : "", from != nullptr && advised ? "." : ": correct it with the board's setup, or put the list right.");
    return false;
  }
  int32_t done = 0;  // the listings of the runs before it
  bool ok = true;
  for (int32_t r = 0; ok && r < dirruns(&d); r++) {
    ok = readdirrun(run, &d, r, &list, block) && fixrecords(run, e, e->dirlst, &list, done, 0, &d);
    done += list.count;
  }
  closedirlst(&d);
  if (!ok) return false;
  // Each kind of upload listing in turn, so that a failure names its kind.
  for (int k = 0; run->upload && k < uploadmax; k++) {
    if (e->uploads.file[k][0] == '\0') continue;  // none of this kind: nothing is opened
    list.count = 1;
    strcpy(list.file[0], e->uploads.file[k]);
    if (!fixrecords(run, e, e->dirlst, &list, done++, k + 1, nullptr)) return false;
  }
  return true;
}

bool fixallcnf(run_struct* run, const char* cnames, conffile_struct* c, conference_struct* e) {
  if (!confopen(run, c, cnames)) return false;
  for (;;) {
    const int16_t code = confnext(c, e);
    if (code == confend) break;
    if (code == exitok) {
      walkconference(run, e);
    } else {
      failed(run, code, c->path);
      reportinplace(run);
    }
  }
  confclose(c);
  return true;
}
