// The command line, read as a DOS program reads its switches: a slash and a
// letter, in either case, run together or apart, a later one over an
// earlier one, anything else passed over, but for the mistakes that would
// silently change the job.
#include "cmdline.h"

#include <cstdio>
#include <cstring>

#include "dostext.h"

namespace {

// The switches past /p, /e and /c, which stand alone: "/n/l" is /n and /l,
// but "/nl" and "/new" are refused, since passed over they would turn a
// look into a repair. A new one is a field of the run and a line here.
struct switch_struct {
  char letter;
  bool run_struct::*on;
};
const switch_struct alone[] = {
    {'a', &run_struct::all},
    {'n', &run_struct::look},
    {'u', &run_struct::upload},
    {'l', &run_struct::show},
};

char asciilower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool sameignoringcase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; a++, b++)
    if (asciilower(*a) != asciilower(*b)) return false;
  return *a == *b;
}

// The ways to ask for the usage: DOS's own, and those of other systems'
// tools, which a sysop new to DOS tries first.
bool ishelp(const char* arg) {
  static const char* const forms[] = {"/?", "/h", "/help", "-h", "-?", "--help"};
  for (const char* form : forms)
    if (sameignoringcase(arg, form)) return true;
  return false;
}

bool isspacebyte(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// "/c%d": white space, a sign, digits. Numbers past 32 bits stop at the
// nearest end of that range, which no conference reaches, so no number ever
// stands for another. False for no digits, with *cnfnum left as it was;
// *end is where the digits end.
bool readcnfnum(char* s, int32_t* cnfnum, char** end) {
  while (isspacebyte(*s)) s++;
  bool negative = *s == '-';
  if (*s == '-' || *s == '+') s++;
  if (*s < '0' || *s > '9') return false;
  int64_t n = 0;
  for (; *s >= '0' && *s <= '9'; s++)
    if (n <= INT32_MAX) n = n * 10 + (*s - '0');
  if (negative) n = -n;
  *cnfnum = n > INT32_MAX ? INT32_MAX : n < INT32_MIN ? INT32_MIN : int32_t(n);
  *end = s;
  return true;
}

// "/p%s": white space, then the path up to the next white space. False
// when the path does not fit pcbdat, which then holds its first 127
// characters. An empty path leaves pcbdat as it was; *given tells whether
// there was one.
bool readpath(const char* s, char* pcbdat, bool* given) {
  while (isspacebyte(*s)) s++;
  size_t n = 0;
  while (s[n] && !isspacebyte(s[n])) n++;
  *given = n > 0;
  if (n == 0) return true;
  bool fits = n <= size_t(pathmax - 1);
  if (!fits) n = pathmax - 1;
  memcpy(pcbdat, s, n);
  pcbdat[n] = '\0';
  return fits;
}

// A refused argument: the usage, and what was wrong with it, by the switch
// at fault (readswitch's fault).
struct refusal_struct {
  char fault;  // '-', or the letter of the switch at fault; 0 for a lone switch
  const char* why;
  const char* fix;
};
const refusal_struct refusals[] = {
    {'-', "kez's switches begin with a slash (/p, /c, /e, /a, /n, /u, /l), and this one would be ignored.",
     "give it with a slash, as in /c1 or /n; /? shows the usage."},
    {'c', "/c takes a conference number, and without one the run would repair conference 0.",
     "give the number with the switch, as in /c4."},
    {'e', "/e takes the path of the file to keep the explanations in, of at most 127 characters.",
     "give the path with the switch, as in /eC:\\PCB\\KEZ.LOG."},
    {0, "/a, /n, /u and /l stand alone, and passed over, this would run another job than the one asked for.",
     "give each switch on its own, as in /n /l, or run together, as in /n/l."},
};

void refuse(const char* arg, char fault) {
  usage();
  const refusal_struct* r = refusals;
  while (r->fault != 0 && r->fault != fault) r++;
  explain(arg, " is refused: ", r->why);
  explain(r->fix);
}

// One switch of an argument, at p: exitok, argignored, or the code that
// ends the run (*fault the switch at fault). *next is where the next
// switch run together with it begins, or nullptr: a switch that stands
// alone, or /c's number, may have another right after it ("/n/l",
// "/c4/n"); /p and /e take the rest of the argument.
int16_t readpiece(char* p, run_struct* run, char** next, char* fault) {
  *next = nullptr;
  if (p[0] != '/' || p[1] == '\0') return argignored;
  const char option = p[1];
  *fault = option;
  if (option == 'c') {
    char* end;
    if (!readcnfnum(p + 2, &run->cnfnum, &end)) return exitrefused;
    if (*end == '/') *next = end;
    return exitok;
  }
  bool given;
  if (option == 'p') {
    run->pcbdatgiven = true;
    return readpath(p + 2, run->pcbdat, &given) ? exitok : exitopen;
  }
  if (option == 'e') return readpath(p + 2, run->log, &given) && given ? exitok : exitrefused;
  for (const switch_struct& s : alone) {
    if (option != s.letter) continue;
    if (p[2] != '\0' && p[2] != '/') return exitrefused;
    run->*s.on = true;
    if (p[2] == '/') *next = p + 2;
    return exitok;
  }
  return argignored;
}

}  // namespace

bool readhelp(int argc, char** argv, run_struct* run) {
  bool showversion = false;
  for (int k = 1; k < argc; k++) {
    if (ishelp(argv[k])) {
      banner();
      usage();
      hosthelp();
      printf("\n");
      run->worst.code = exithelp;
      return false;
    }
    showversion = showversion || sameignoringcase(argv[k], "--version");
  }
  if (!showversion) return true;
  printf("kez %s\n", version);
  run->worst.code = exithelp;
  return false;
}

// What would silently change the job is refused: "-n" and "-c1", which read
// as no switch at all and would turn a look into a repair, a /c without a
// number ("/cgames", "/c" before "1"), which would repair conference 0, a
// switch that stands alone with more after it ("/nl", "/all"), and an /e
// without its path.
int16_t readswitch(char* arg, run_struct* run, char* fault) {
  char unused;
  if (fault == nullptr) fault = &unused;
  *fault = '-';
  if (arg[0] == '-') return exitrefused;
  lowercase(arg);
  int16_t code = exitok;
  for (char* p = arg; p != nullptr;) {
    char* next;
    const int16_t got = readpiece(p, run, &next, fault);
    if (got != exitok && got != argignored) return got;
    if (got == argignored) code = argignored;
    p = next;
  }
  return code;
}

// A path too long for pcbdat ends the run before anything is opened: cut
// short, it could name some other file.
bool readcmdline(int argc, char** argv, run_struct* run) {
  if (argc <= 1) {
    usage();
    printf("\n");
    run->worst.code = exithelp;
    return false;
  }
  for (int k = 1; k < argc; k++) {
    char given[pathmax];  // the argument as given, for a refusal's cause
    size_t n = strlen(argv[k]);
    if (n > size_t(pathmax - 1)) n = pathmax - 1;
    memcpy(given, argv[k], n);
    given[n] = '\0';
    char fault;
    const int16_t code = readswitch(argv[k], run, &fault);
    if (code == argignored && run->ignored[0] == '\0') strcpy(run->ignored, given);
    if (code == exitrefused) {
      refuse(given, fault);
      return failed(run, exitrefused, given);
    }
    if (code == exitopen) {
      explain("the /p path", toolong, ".");
      explain("give the main configuration file a shorter path, or set PCBDAT to it and leave out /p.");
      return failed(run, code, run->pcbdat);
    }
  }
  // Without a /p the board is the one PCBDAT or the current directory
  // names: an argument passed over may have been the /p meant, mistyped.
  if (!run->pcbdatgiven && run->ignored[0] != '\0') {
    usage();
    explain(run->ignored, " is refused: it is no switch, and without /p kez would repair the board that PCBDAT or ",
            "the current directory names.");
    explain("give the main configuration file with /p, as in /pC:\\PCB\\PCBOARD.DAT.");
    return failed(run, exitrefused, run->ignored);
  }
  return true;
}
