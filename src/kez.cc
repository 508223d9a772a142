// The stages of a run, in the order main calls them, after the helpers they
// share: the lowercasing, the trimming and DOS text reading.
#include "kez.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "scan.h"

const char* const version = "1.00";

const char* const errmsg[] = {
    "",                               // exitok: never shown
    "Error Opening File",             // exitopen
    "Unexpected EOF or Out-Of-Sync",  // exiteof
    "Array Bounds Exceeded",          // exitbounds
    "Error Reading or Writing File",  // exitio
    "Bars Missing",                   // exitlook
    "Run Interrupted",                // exitbreak
    "Argument Refused",               // exitrefused
};

char* lowercase(char* s) {
  for (char* p = s; *p; p++)
    if (*p >= 'A' && *p <= 'Z') *p = char(*p - 'A' + 'a');
  return s;
}

char* rtrim(char* s) {
  size_t n = strlen(s);
  while (n > 0 && s[n - 1] == ' ') n--;
  s[n] = '\0';
  return s;
}

// DOS text reading

void dosattach(dostext_struct* f, hostfile fd) {
  f->fd = fd;
  f->ended = false;
  f->failed = false;
  f->last = false;
  f->pos = f->len = 0;
  f->at = 0;
  f->delivered = 0;
}

bool dosopen(dostext_struct* f, const char* path) {
  dosattach(f, hostopenread(path));
  return f->fd != hostnofile;
}

// A position that cannot be reached fails the data, as a read error would.
bool dosopenat(dostext_struct* f, const char* path, int64_t off) {
  if (!dosopen(f, path)) return false;
  if (off == 0) return true;
  f->at = off;
  if (!hostseek(f->fd, off)) f->ended = f->failed = true;
  return true;
}

int64_t dostell(const dostext_struct* f) { return f->at - (f->len - f->pos); }

// The next byte of the data, or -1 once it has ended.
static int dosgetc(dostext_struct* f) {
  for (;;) {
    if (f->ended) return -1;
    if (f->pos == f->len) {
      // A short read is the end of the file as it is now, as for a
      // listing: one more read could only meet bytes appended since.
      long got = f->last ? 0 : hostread(f->fd, f->buf, dosblockmax);
      if (got <= 0) {
        f->ended = true;
        f->failed = got < 0;
        return -1;
      }
      f->last = got < dosblockmax;
      f->pos = 0;
      f->len = int(got);
      f->at += got;
    }
    unsigned char ch = f->buf[f->pos++];
    if (ch == '\r') continue;
    if (ch == 0x1a) {
      f->ended = true;
      return -1;
    }
    f->delivered++;
    return ch;
  }
}

bool dosgets(dostext_struct* f, char* s, int n) {
  if (n < 1) return false;
  int taken = 0;
  while (taken < n - 1) {
    int ch = dosgetc(f);
    if (ch < 0) break;
    s[taken++] = char(ch);
    if (ch == '\n') break;
  }
  s[taken] = '\0';
  return taken > 0 && !f->failed;
}

void dosclose(dostext_struct* f) { hostclose(f->fd); }

// Run control

// Numbers of 64 bits in text, for a look's counts and its summary ("3
// lines in 1 listing") and for the explanations: the DOS runtime's printf
// has no %lld, nor snprintf.
static char* puttext(char* p, const char* s) {
  while (*s) *p++ = *s++;
  return p;
}

static char* putnumber(char* p, int64_t n) {
  char digits[24];
  int k = 0;
  do digits[k++] = char('0' + n % 10);
  while ((n /= 10) > 0);
  while (k > 0) *p++ = digits[--k];
  return p;
}

// A number as text, in the buffer given (numbermax bytes). Never INT64_MIN.
constexpr int numbermax = 24;  // an int64_t's sign and 19 digits, and the NUL
static const char* numbertext(char* buf, int64_t n) {
  char* p = buf;
  if (n < 0) *p++ = '-';
  *putnumber(p, n < 0 ? -n : n) = '\0';
  return buf;
}

// An explanation of a failure, on standard error: "kez: " and the parts
// given, as one line. The transcript on standard output stays as it is,
// and a sysop whose transcript goes to a file still sees why the run failed
// and what mends it.
constexpr int explainmax = 2 * pathmax + 96;  // a path or an argument, a number, and the words around them
static void explain(const char* a, const char* b = "", const char* c = "", const char* d = "", const char* e = "",
                    const char* f = "", const char* g = "", const char* h = "", const char* i = "") {
  char line[explainmax];  // on the stack: the data segment has no room to spare on DOS
  char* p = line;
  const char* const parts[] = {"kez: ", a, b, c, d, e, f, g, h, i};
  for (const char* part : parts)
    for (; *part != '\0' && p < line + explainmax - 1; part++) *p++ = *part;
  *p = '\0';
  hostexplain(line);
}

static void failureline(int16_t msgcode, const char* cause) { printf("\n(%s) %s!", cause, errmsg[msgcode]); }

[[noreturn]] static void exitwith(int16_t code) {
  printf("\nExiting w/ ErrorLevel %d.\n", code);
  exit(code);
}

[[noreturn]] void end(int16_t errcode, const char* cause) {
  if (errcode != exitok) failureline(errcode, cause);
  exitwith(errcode);
}

void hostinterrupted() {
  explain("Ctrl-C or Ctrl-Break stopped the run; a later run puts in the rest.");
  end(exitbreak, "Ctrl-C or Ctrl-Break");
}

void banner() {
  printf("\nBrelvane Utility Version %s.\n", version);
  printf("(C) 2026 the kez developers.\n");
  printf("Reach us through the kez project's issue tracker.\n");
  printf("\n");
}

static void usage() {
  printf("Command: KEZ.EXE /p<pcboard.dat> /c<cnfn#>\n");
  printf("Example: KEZ.EXE /pD:\\PCB0\\PCBOARD.DAT /c4\n");
  printf("Also:    /a every conference, /n a look first: nothing written, /u uploads too\n");
  printf("         /l show each line that gets a bar\n");
}

[[noreturn]] void help() {
  usage();
  printf("\n");
  exit(exitok);
}

static char asciilower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

static bool sameignoringcase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; a++, b++)
    if (asciilower(*a) != asciilower(*b)) return false;
  return *a == *b;
}

// The ways to ask for the usage: DOS's own, and those of other systems'
// tools, which a sysop new to DOS tries first.
static bool ishelp(const char* arg) {
  static const char* const forms[] = {"/?", "/h", "-h", "-?", "--help"};
  for (const char* form : forms)
    if (sameignoringcase(arg, form)) return true;
  return false;
}

void readhelp(int argc, char** argv) {
  bool showversion = false;
  for (int posi = 1; posi < argc; posi++) {
    if (ishelp(argv[posi])) {
      banner();
      help();
    }
    showversion = showversion || sameignoringcase(argv[posi], "--version");
  }
  if (!showversion) return;
  printf("kez %s\n", version);
  exit(exitok);
}

static bool isspacebyte(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// "/c%d": white space, a sign, digits. Numbers past 32 bits stop at the
// nearest end of that range, which no conference reaches, so no number ever
// stands for another. False for no digits, with *cfgnum left as it was.
static bool readcnfnum(const char* s, int32_t* cfgnum) {
  while (isspacebyte(*s)) s++;
  bool negative = *s == '-';
  if (*s == '-' || *s == '+') s++;
  if (*s < '0' || *s > '9') return false;
  int64_t n = 0;
  for (; *s >= '0' && *s <= '9'; s++)
    if (n <= INT32_MAX) n = n * 10 + (*s - '0');
  if (negative) n = -n;
  *cfgnum = n > INT32_MAX ? INT32_MAX : n < INT32_MIN ? INT32_MIN : int32_t(n);
  return true;
}

// "/p%s": white space, then the path up to the next white space. False
// when the path does not fit pcbdat, which then holds its first 127
// characters.
static bool readpath(const char* s, char* pcbdat) {
  while (isspacebyte(*s)) s++;
  size_t n = 0;
  while (s[n] && !isspacebyte(s[n])) n++;
  if (n == 0) return true;
  bool fits = n <= size_t(pathmax - 1);
  if (!fits) n = pathmax - 1;
  memcpy(pcbdat, s, n);
  pcbdat[n] = '\0';
  return fits;
}

// /a, /n, /u and /l stand alone: "/new" is no /n, so an old batch file's
// odd argument does not turn a repair into a look. What would silently
// change the job is refused: "-n" and "-c1", which read as no switch at all
// and would turn a look into a repair, and a /c without a number
// ("/cgames", "/c" before "1"), which would repair conference 0.
int16_t readswitch(char* arg, char* pcbdat, int32_t* cfgnum, int* opts) {
  if (arg[0] == '-') return exitrefused;
  lowercase(arg);
  if (arg[0] != '/' || arg[1] == '\0') return exitok;
  char option = arg[1];
  if (option == 'c' && !readcnfnum(arg + 2, cfgnum)) return exitrefused;
  if (option == 'p') return readpath(arg + 2, pcbdat) ? exitok : exitopen;
  if (opts != nullptr && arg[2] == '\0') {
    if (option == 'a') *opts |= optall;
    if (option == 'n') *opts |= optlook;
    if (option == 'u') *opts |= optupload;
    if (option == 'l') *opts |= optshow;
  }
  return exitok;
}

// A refused argument: the usage, then the closing lines with the argument
// as it was given (its first 127 characters) as the cause.
[[noreturn]] static void refuse(const char* arg) {
  usage();
  if (arg[0] == '-') {
    explain(arg, " is refused: kez's switches begin with a slash (/p, /c, /a, /n), and this one would be ignored.");
    explain("give it with a slash, as in /c1 or /n; /? shows the usage.");
  } else {
    explain(arg, " is refused: /c takes a conference number, and without one the run would repair conference 0.");
    explain("give the number with the switch, as in /c4.");
  }
  end(exitrefused, arg);
}

// A path too long for pcbdat ends the run before anything is opened: cut
// short, it could name some other file.
void readcmdline(int argc, char** argv, char* pcbdat, int32_t* cfgnum, int* opts) {
  if (argc <= 1) help();
  for (int posi = 1; posi < argc; posi++) {
    char given[pathmax];  // the argument as given, for a refusal's cause
    size_t n = strlen(argv[posi]);
    if (n > size_t(pathmax - 1)) n = pathmax - 1;
    memcpy(given, argv[posi], n);
    given[n] = '\0';
    int16_t code = readswitch(argv[posi], pcbdat, cfgnum, opts);
    if (code == exitrefused) refuse(given);
    if (code != exitok) {
      explain("the /p path is longer than 127 characters; cut short, it could name another file.");
      explain("give the main configuration file by a shorter path, such as /pC:\\PCB\\PCBOARD.DAT.");
      end(code, pcbdat);
    }
  }
}

// Configuration readers

void readdrives() {
  char cause[hostcausemax];  // on the stack: the stages after it need none of it
  if (!hostreaddrives(cause, sizeof cause)) end(exitopen, cause);
}

// A line that names the next file, as it is kept: lowercased, without its
// line feed.
static void keepname(char* textline, char* out) {
  size_t n = strlen(textline);
  if (n > 0 && textline[n - 1] == '\n') textline[n - 1] = '\0';
  strcpy(out, lowercase(textline));
}

bool readnthline(dostext_struct* f, int64_t wanted, char* out, int64_t* got) {
  char textline[pathmax];
  int64_t posi = 0;
  if (got != nullptr) *got = 0;
  if (wanted < 1) return false;
  for (; posi < wanted; posi++) {
    if (!dosgets(f, textline, pathmax)) {
      if (got != nullptr) *got = posi;
      return false;
    }
  }
  keepname(textline, out);
  return true;
}

// A block's line 15 or 18, as an upload listing's path, into out. False
// where it is longer than a directory-list record's path: no board writes
// one so long, and cut short it could name some other file.
static bool keepupload(char* textline, char* out) {
  size_t n = strlen(textline);
  if (n > 0 && textline[n - 1] == '\n') textline[n - 1] = '\0';
  rtrim(lowercase(textline));
  out[0] = '\0';
  if (strlen(textline) >= size_t(uploadpathmax)) return false;
  strcpy(out, textline);
  return true;
}

// The stage around readnthline: a file that does not open ends the run with
// code 1, one whose reads fail with code 2 (the host layer has told why).
// False where the data ends before the wanted line, got telling the lines
// it holds: the caller says what that means, and ends the run with code 2.
// Where uploads is given (/u), the wanted line is a block's line 31, and
// the block's lines 15 and 18 on the way to it are kept there too; one
// too long for a record's path counts only where line 31 names a file
// area, as /a sees it.
static bool readnameline(const char* path, int64_t wanted, char* out, int64_t* got, upload_struct* uploads = nullptr) {
  dostext_struct f;
  if (!dosopen(&f, path)) end(exitopen, path);
  bool ok = wanted > 0, intact = true;
  int64_t part = 0;
  *got = 0;
  if (uploads != nullptr && ok) {
    char textline[pathmax];
    const int64_t steps[uploadmax] = {wanted - (nameline - publicline), privateline - publicline};
    for (int k = 0; k < uploadmax && ok; k++) {
      ok = readnthline(&f, steps[k], textline, &part);
      *got += ok ? steps[k] : part;
      intact = ok && keepupload(textline, uploads->file[k]) && intact;
    }
    wanted = nameline - privateline;
  }
  if (ok) {
    ok = readnthline(&f, wanted, out, &part);
    *got += ok ? wanted : part;
  }
  bool readerror = f.failed;
  dosclose(&f);
  if (readerror) end(exiteof, path);
  if (ok && !intact && out[0] != '\0') {
    explain("line 15 or 18 of a block of ", path, " is longer than the 30 characters of a listing's path.");
    end(exiteof, path);
  }
  return ok;
}

// An empty name opens nothing, and the host layer cannot tell where it came
// from: the stage that read it says so.
void readpcbdat(const char* pcbdat, char* cnames) {
  char n[numbermax];
  int64_t got = 0;
  if (pcbdat[0] == '\0')
    explain("no /p was given: name the board's main configuration file, as in /pC:\\PCB\\PCBOARD.DAT.");
  if (!readnameline(pcbdat, nameline, cnames, &got)) {
    explain(pcbdat, " holds ", numbertext(n, got), " lines, and its line 31 names the conference-names file.");
    explain("/p must name the board's main configuration file, PCBOARD.DAT.");
    end(exiteof, pcbdat);
  }
  if (cnames[0] == '\0') explain("line 31 of ", pcbdat, " is empty: it names no conference-names file.");
}

bool readfield(const char* field, int width, char* out) {
  const char* nul = static_cast<const char*>(memchr(field, '\0', size_t(width)));
  if (nul == nullptr) return false;
  memcpy(out, field, size_t(nul - field) + 1);
  lowercase(out);
  return true;
}

// The conference file a 15.x board reads, <cnames>.@@@, into out (pathmax
// bytes), where it exists. A name whose last part has its dot already has
// none beside it: DOS would read the second dot's part as cut off
// (CNAMES.DAT.@@@ opens CNAMES.DAT, the text file itself).
static bool binaryname(const char* cnames, char* out) {
  size_t n = strlen(cnames);
  if (n == 0 || n + binaryextlen > size_t(pathmax - 1)) return false;
  for (size_t k = n; k > 0 && cnames[k - 1] != '\\' && cnames[k - 1] != '/' && cnames[k - 1] != ':'; k--)
    if (cnames[k - 1] == '.') return false;
  memcpy(out, cnames, n);
  memcpy(out + n, binaryext, binaryextlen + 1);
  return hostexists(out);
}

// The binary file's header: the record size that every 15.x release writes.
static bool binaryheaderok(hostfile f) {
  unsigned char header[binaryheader];
  return hostpread(f, header, binaryheader, 0) == binaryheader && (header[0] | header[1] << 8) == binaryrecord;
}

// How a conference's record of the binary file came out.
enum record_enum {
  recordread,    // its fields are in dirlst and uploads
  recordpast,    // the file does not hold it whole: past the last conference
  recordbad,     // a field without its NUL: out of sync with the board
  recordfailed,  // a read failed
};

// Conference cnfnum's record: its directory list into dirlst (pathmax
// bytes) and, where uploads is given and the conference has a file area,
// its upload listings. Only these fields are read, each where it stands,
// so no record has to fit the DOS data segment.
static int readrecord(hostfile f, int32_t cnfnum, char* dirlst, upload_struct* uploads) {
  const int64_t start = binaryheader + int64_t(cnfnum) * binaryrecord;
  // DirNameLoc to the record's end, in one read that tells too whether the
  // record is whole: a partial last record is none.
  char tail[binaryrecord - dirnameat];
  long got = hostpread(f, tail, long(sizeof tail), start + dirnameat);
  if (got < 0) return recordfailed;
  if (got < long(sizeof tail)) return recordpast;
  if (!readfield(tail, dirnamewidth, dirlst)) return recordbad;
  if (uploads == nullptr || dirlst[0] == '\0') return recordread;
  char fields[privateat + uploadwidth - publicat];  // UpldDir to PrivDir's end
  if (hostpread(f, fields, long(sizeof fields), start + publicat) != long(sizeof fields)) return recordfailed;
  static_assert(uploadwidth <= uploadpathmax, "an upload field fits a record's path");
  const int at[uploadmax] = {0, privateat - publicat};
  for (int k = 0; k < uploadmax; k++) {
    if (!readfield(fields + at[k], uploadwidth, uploads->file[k])) return recordbad;
    rtrim(uploads->file[k]);
  }
  return recordread;
}

void readcnames(const char* cnames, int32_t cnfnum, char* dirlst, upload_struct* uploads) {
  if (uploads != nullptr) *uploads = upload_struct{};
  char n[numbermax], m[numbermax], k[numbermax];
  const bool served = cnfnum >= 0 && cnfnum <= cnfmax;
  numbertext(n, cnfnum);
  if (!served) explain("conference ", n, " is out of range: kez serves conferences 0 to 65535.");
  char binary[pathmax];
  if (binaryname(cnames, binary)) {
    hostfile cnf_f = hostopenread(binary);
    if (cnf_f == hostnofile) end(exitopen, binary);
    const bool header = served && binaryheaderok(cnf_f);
    const int got = header ? readrecord(cnf_f, cnfnum, dirlst, uploads) : recordfailed;
    hostclose(cnf_f);
    if (served && !header)
      explain(binary, " does not begin with the record size 548 of every 15.x release: it is out of sync with the board.");
    else if (got == recordpast)
      explain("conference ", n, " is past the board's last conference: ", binary, " holds no whole record for it.");
    else if (got == recordbad)
      explain("the record of conference ", n, " in ", binary, " has a name without its NUL: it is out of sync with the board.");
    if (got != recordread) end(exiteof, binary);
    if (dirlst[0] == '\0') explain("conference ", n, " has no file area: its record in ", binary, " names no directory list.");
    return;
  }
  int64_t wanted = served ? int64_t(cnfnum) * cnfblock + nameline : 0;
  int64_t got = 0;
  if (!readnameline(cnames, wanted, dirlst, &got, uploads)) {
    if (served && got < nameline)
      explain(cnames, " holds ", numbertext(m, got), " lines, not even conference 0's 31: it may be no conference-names file.");
    else if (served)
      explain("conference ", n, " is past the board's last conference, ", numbertext(m, (got - nameline) / cnfblock),
              ": ", cnames, " holds ", numbertext(k, got), " lines.");
    end(exiteof, cnames);
  }
  if (dirlst[0] == '\0')
    explain("conference ", n, " has no file area: line ", numbertext(m, wanted), " of ", cnames, " is empty.");
}

int16_t readrecords(dostext_struct* f, dir_list_struct* list) {
  int16_t posi = 0;
  for (; posi < listmax; posi++) {
    dir_list_struct* r = &list[posi];
    memset(r, 0, sizeof *r);
    if (!dosgets(f, r->file, sizeof r->file) || !dosgets(f, r->dir, sizeof r->dir) ||
        !dosgets(f, r->desc, sizeof r->desc) || !dosgets(f, r->sort, sizeof r->sort))
      break;
  }
  return posi;
}

bool wholerecords(const dostext_struct* f, int16_t count) {
  return count == listmax || f->delivered == int64_t(count) * recordsize;
}

// A stage's failure, noted where the stage returns false.
static bool failed(failure_struct* fail, int16_t code, const char* cause) {
  fail->code = code;
  strcpy(fail->cause, cause);
  return false;
}

// Keeps the more serious of two failures: the run's closing lines report it.
static void noteworst(failure_struct* worst, const failure_struct* fail) {
  if (fail->code > worst->code) *worst = *fail;
}

// One run of the directory list into list, from byte *at on; *at then
// holds where it stopped. DOS text reading drops CRs, so that byte is no
// multiple of a record's 96. False on a failure, noted in fail.
static bool loaddirlst(const char* dirlst, dir_list_struct* list, int16_t* numdir, int64_t* at, failure_struct* fail) {
  dostext_struct dir_f;
  *numdir = 0;
  if (!dosopenat(&dir_f, dirlst, *at)) return failed(fail, exitopen, dirlst);
  int16_t posi = readrecords(&dir_f, list);
  // A list cut short by the end of its data is complete; one cut short by a
  // read error is not, and repairing only part of it would look like success.
  bool ok = !dir_f.failed;
  *at = dostell(&dir_f);
  // A file of the wrong kind (a text file named in the list's place) reads
  // as a few odd records, or none: success with nothing done, were it
  // taken as a list.
  bool whole = wholerecords(&dir_f, posi);
  dosclose(&dir_f);
  if (!ok) return failed(fail, exiteof, dirlst);
  if (!whole) {
    char n[numbermax];
    explain(dirlst, " holds ", numbertext(n, dir_f.delivered),
            " bytes, not a whole number of 96-byte records, so it may be no directory list.");
    explain("line 31 of the conference's block in the conference-names file must name its directory list.");
    return failed(fail, exiteof, dirlst);
  }
  *numdir = posi;
  return true;
}

void readdirlst(const char* dirlst, dir_list_struct* list, int16_t* numdir, int64_t* at) {
  failure_struct fail;
  int64_t from = at != nullptr ? *at : 0;
  if (!loaddirlst(dirlst, list, numdir, &from, &fail)) end(fail.code, fail.cause);
  if (at != nullptr) *at = from;
}

// Listing repair

// The identity of a listing just opened, {0, 0} being the table's free
// slot. False where the system cannot tell the file apart: it is then
// counted as if first seen.
static bool listingid(hostfile f, const char* dospath, hostid_struct* id) {
  if (!hostfileid(f, dospath, id)) return false;
  if (id->a == 0 && id->b == 0) id->b = 1;
  return true;
}

// Where id stands in the table, or the free slot where it would go: the
// table is never filled past three quarters, so one is always found.
static hostid_struct* seenslot(tally_struct* t, const hostid_struct& id) {
  constexpr uint64_t golden = 0x9e3779b97f4a7c15u;  // spreads ids that differ in a few low bits
  uint32_t slot = uint32_t((id.a * golden ^ id.b) * golden >> 32) % uint32_t(seenmax);
  for (;; slot = (slot + 1) % uint32_t(seenmax)) {
    hostid_struct* s = &t->seen[slot];
    if ((s->a == id.a && s->b == id.b) || (s->a == 0 && s->b == 0)) return s;
  }
}

bool countedbefore(tally_struct* t, const hostid_struct& id) {
  const hostid_struct* s = seenslot(t, id);
  return s->a == id.a && s->b == id.b;
}

void remembercounted(tally_struct* t, const hostid_struct& id) {
  hostid_struct* s = seenslot(t, id);
  if (s->a != 0 || s->b != 0 || t->seencount >= seenfull) return;
  *s = id;
  t->seencount++;
}


// With /l, a line that gets a bar, or that has one where the board sees no
// file (which kez leaves for the sysop to judge). A listing's ANSI colour
// codes and other control bytes would act on the console, so every byte
// that is not printable ASCII shows as a dot.
void showline(int64_t line, const unsigned char* text, size_t len, bool stray) {
  char out[showcols + 1];
  char* p = putnumber(puttext(out, "  line "), line);
  p = puttext(p, stray ? " (no file above): " : ": ");
  for (size_t k = 0; k < len && p < out + showcols; k++)
    *p++ = text[k] >= 0x20 && text[k] < 0x7f ? char(text[k]) : '.';
  *p = '\0';
  printf("%s\n", out);
}

// The end of a look's progress line: how many of the listing's lines would
// get a bar.
static void printcount(int64_t found) {
  char count[numbermax];
  printf("  (%s line%s would get a bar)\n", numbertext(count, found), found == 1 ? "" : "s");
  fflush(stdout);
}

// A failure of /a, reported in its conference's place; the closing lines
// report the most serious one.
static void reportinplace(tally_struct* t, const failure_struct* fail) {
  printf("(%s) %s!\n", fail->cause, errmsg[fail->code]);
  noteworst(&t->worst, fail);
}

// A listing that cannot be opened, read or written, noted in fail. With /a
// it is reported in place and true is returned: the walk goes on with the
// next listing, so that one stale record does not leave the rest of its
// conference broken night after night. Otherwise it ends the list.
static bool listingfailed(int opts, tally_struct* t, failure_struct* fail, int16_t code, const char* cause) {
  failed(fail, code, cause);
  if ((opts & optall) == 0) return false;
  reportinplace(t, fail);
  return true;
}

// The listings of one run of records, up to the first failure (with /a,
// past every failure), noted in fail; what they needed is counted in t.
// Their ordinals go on from the done listings before them. With /n each is
// opened for reading only, and its progress line tells how many of its
// lines need a bar.
static bool repairlistings(dir_list_struct* list, int16_t numdir, int32_t done, int opts, tally_struct* t,
                           failure_struct* fail) {
  alignas(listblockalign) static unsigned char block[listblockmax];
  static uint32_t bars[barsmax(listblockmax)];
  const bool look = (opts & optlook) != 0;
  const bool show = (opts & optshow) != 0;
  char dirfile[pathmax];
  for (int16_t dirnum = 0; dirnum < numdir; dirnum++) {
    strcpy(dirfile, rtrim(list[dirnum].file));
    if (dirfile[0] == '\0') {
      char n[numbermax];
      explain("record ", numbertext(n, done + dirnum + 1), " of the directory list names no listing.");
    }
    hostfile pcb_f = look ? hostopenread(dirfile) : hostopenupdate(dirfile);
    if (pcb_f == hostnofile) {
      if (listingfailed(opts, t, fail, exitopen, dirfile)) continue;
      return false;
    }
    lowercase(dirfile);
    printf("#%3d  %s", int(done + dirnum + 1), dirfile);
    if (!look) printf("\n");
    fflush(stdout);
    // A listing counted before in this look counts nothing more: the
    // repair bars it once, whatever names it. It is remembered once its
    // scan has counted it.
    hostid_struct id;
    const bool told = look && listingid(pcb_f, dirfile, &id);
    const bool again = told && countedbefore(t, id);
    int64_t found = 0;
    const int how = look ? fixlook : show ? fixshow : 0;
    bool ok = again || fixlisting(pcb_f, block, listblockmax, bars, how, &found);
    // With /l a look shows its lines after the count, from a second pass:
    // the bars it would write, and those already where no file is.
    const bool showlook = look && show && ok && !again;
    if (showlook) {
      printcount(found);
      ok = fixlisting(pcb_f, block, listblockmax, bars, fixlook | fixshow);
    }
    ok = hostclose(pcb_f) && ok;
    if (told && !again && ok) remembercounted(t, id);
    if (look && !showlook) {
      if (again)
        printf("  (counted above)\n");
      else if (ok)
        printcount(found);
      else
        printf("\n");
    }
    if (!ok) {
      if (listingfailed(opts, t, fail, exitio, dirfile)) continue;
      return false;
    }
    if (found > 0) {
      t->lines += found;
      t->listings++;
    }
  }
  return true;
}

// The upload listings, after the directory list's done listings: records
// of their own in list, which the directory list no longer needs.
static bool repairuploads(const upload_struct* uploads, dir_list_struct* list, int32_t done, int opts, tally_struct* t,
                          failure_struct* fail) {
  int16_t numdir = 0;
  for (int k = 0; uploads != nullptr && k < uploadmax; k++) {
    if (uploads->file[k][0] == '\0') continue;  // none of this kind: nothing is opened
    memset(&list[numdir], 0, sizeof list[numdir]);
    strcpy(list[numdir++].file, uploads->file[k]);
  }
  return repairlistings(list, numdir, done, opts, t, fail);
}

// The directory list a run of up to listmax records at a time, each run
// from the byte where the last one stopped, so that a list of any length
// is read into the fixed table; then the upload listings.
static bool repairdirlst(const char* dirlst, const upload_struct* uploads, dir_list_struct* list, int opts,
                         tally_struct* t, failure_struct* fail) {
  int64_t at = 0;     // where the next run starts in the list
  int32_t done = 0;   // the listings of the runs before it
  int16_t numdir = listmax;
  while (numdir == listmax) {
    if (!loaddirlst(dirlst, list, &numdir, &at, fail) || !repairlistings(list, numdir, done, opts, t, fail))
      return false;
    done += numdir;
  }
  return repairuploads(uploads, list, done, opts, t, fail);
}

void fixpcbdir(const char* dirlst, const upload_struct* uploads, dir_list_struct* list, int opts, tally_struct* tally) {
  failure_struct fail;
  if (!repairdirlst(dirlst, uploads, list, opts, tally, &fail)) end(fail.code, fail.cause);
}

// Every conference

// One conference of /a, whose entry names dirlst: its line, then its
// listings; a failure is reported in its place. An empty dirlst: the
// conference has no file area, and is passed over.
static void walkconference(int32_t cnfnum, const char* dirlst, const upload_struct* uploads, dir_list_struct* list,
                           int opts, tally_struct* t) {
  if (dirlst[0] == '\0') return;
  printf("Conference %d  %s\n", int(cnfnum), dirlst);
  fflush(stdout);
  failure_struct fail;
  if (!repairdirlst(dirlst, uploads, list, opts, t, &fail)) reportinplace(t, &fail);
}

// /a over the binary conference file: each record in turn, up to the last
// whole one. A record out of sync is reported in its conference's place,
// and the walk goes on: every other record stands where it did.
static void fixallbinary(const char* binary, dir_list_struct* list, int opts, tally_struct* t) {
  hostfile cnf_f = hostopenread(binary);
  if (cnf_f == hostnofile) end(exitopen, binary);
  failure_struct fail;
  failed(&fail, exiteof, binary);  // the one failure the file itself can cause
  upload_struct uploads;
  upload_struct* up = (opts & optupload) != 0 ? &uploads : nullptr;
  char dirlst[pathmax];
  if (!binaryheaderok(cnf_f)) {
    explain(binary, " does not begin with the record size 548 of every 15.x release: it is out of sync with the board.");
    reportinplace(t, &fail);
    hostclose(cnf_f);
    return;
  }
  for (int32_t cnfnum = 0;; cnfnum++) {
    int got = readrecord(cnf_f, cnfnum, dirlst, up);
    if (got == recordpast) {
      if (cnfnum == 0) {  // every board has conference 0
        explain(binary, " holds no whole record, not even conference 0's: it may be no conference file.");
        reportinplace(t, &fail);
      }
      break;
    }
    // Past conference 65535 a whole record is one more than kez serves: the
    // file is out of step with any board. A read that fails ends the walk.
    if (cnfnum > cnfmax || got == recordfailed) {
      if (got != recordfailed)  // a read that failed the host layer has told
        explain(binary, " holds more than 65,536 records, more than any board: the walk ends after 65535.");
      reportinplace(t, &fail);
      break;
    }
    char n[numbermax];
    if (got == recordbad) {
      explain("the record of conference ", numbertext(n, cnfnum), " in ", binary,
              " has a name without its NUL: it is out of sync with the board.");
      reportinplace(t, &fail);
    } else
      walkconference(cnfnum, dirlst, up, list, opts, t);
  }
  hostclose(cnf_f);
}

void fixallcnf(const char* cnames, dir_list_struct* list, int opts, tally_struct* t) {
  char binary[pathmax];
  if (binaryname(cnames, binary)) {
    fixallbinary(binary, list, opts, t);
    return;
  }
  static dostext_struct cnf_f;  // open for the whole run; off the stack, which is small on DOS
  if (!dosopen(&cnf_f, cnames)) end(exitopen, cnames);
  char textline[pathmax];
  char dirlst[pathmax];
  upload_struct uploads;
  upload_struct* up = (opts & optupload) != 0 ? &uploads : nullptr;
  for (int32_t cnfnum = 0; cnfnum <= cnfmax; cnfnum++) {
    int posi = 0;
    bool named = false;
    bool intact = true;  // its upload lines each fit a record's path
    if (up != nullptr) *up = upload_struct{};
    for (; posi < cnfblock && dosgets(&cnf_f, textline, pathmax); posi++) {
      if (up != nullptr && (posi == publicline - 1 || posi == privateline - 1))
        intact = keepupload(textline, up->file[posi == publicline - 1 ? 0 : 1]) && intact;
      if (posi != nameline - 1) continue;
      keepname(textline, dirlst);
      named = true;
    }
    // A file that ends before a conference's line 31 (conference 0's too:
    // every board has it) is cut short, as /c would find it; one that ends
    // with a whole block, or after a line 31, just ends the walk.
    failure_struct fail;
    if (cnf_f.failed || (!named && (posi > 0 || cnfnum == 0))) {
      char n[numbermax];
      if (cnf_f.failed)
        ;  // the host layer has told why
      else if (cnfnum == 0 && posi == 0)
        explain(cnames, " holds no conference, not even conference 0: it may be no conference-names file.");
      else
        explain(cnames, " ends inside the block of conference ", numbertext(n, cnfnum), ", before its line 31.");
      failed(&fail, exiteof, cnames);
      reportinplace(t, &fail);
      break;
    }
    if (!named) break;
    if (dirlst[0] != '\0' && !intact) {
      char n[numbermax];
      explain("line 15 or 18 of the block of conference ", numbertext(n, cnfnum), " in ", cnames,
              " is longer than the 30 characters of a listing's path.");
      failed(&fail, exiteof, cnames);
      reportinplace(t, &fail);
    } else {
      walkconference(cnfnum, dirlst, up, list, opts, t);
    }
    if (posi < cnfblock) break;  // the file ended after this conference's line 31
    // More than the conferences kez serves: the file is out of step with
    // any board, and the conferences past the last are neither repaired
    // nor passed over in silence. A read that fails there is no end either.
    if (cnfnum == cnfmax && (dosgets(&cnf_f, textline, pathmax) || cnf_f.failed)) {
      if (!cnf_f.failed)
        explain(cnames, " holds more than 65,536 conferences, more than any board: the walk ends after 65535.");
      failed(&fail, exiteof, cnames);
      reportinplace(t, &fail);
    }
  }
  dosclose(&cnf_f);
}

// With /a /n, a failure and lines that need a bar are both news for the
// batch file: the repair that follows goes past the failure and bars
// every listing it can, so the exit code says both (exitlookfailed plus the
// failure's code), and the closing lines give the failure and the count.
void endrun(int opts, const tally_struct* t) {
  const bool barsmissing = (opts & optlook) != 0 && t->lines > 0;
  const bool both = barsmissing && (opts & optall) != 0;
  if (t->worst.code != exitok && !both) end(t->worst.code, t->worst.cause);
  if (!barsmissing) end(exitok, nullptr);
  char summary[pathmax];
  char* p = putnumber(summary, t->lines);
  p = puttext(p, t->lines == 1 ? " line in " : " lines in ");
  p = putnumber(p, t->listings);
  p = puttext(p, t->listings == 1 ? " listing" : " listings");
  *p = '\0';
  if (t->worst.code == exitok) end(exitlook, summary);
  failureline(t->worst.code, t->worst.cause);
  failureline(exitlook, summary);
  exitwith(int16_t(exitlookfailed + t->worst.code));
}
