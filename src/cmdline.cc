// The command line, read as a DOS program reads its switches: a slash and a
// letter, in either case, run together or apart, a later one over an
// earlier one, and arguments without a slash passed over; but a switch kez
// does not know, or one mistyped, is refused, since passed over it would
// run another job than the one asked for.
#include "cmdline.h"

#include <cstring>

#include "config.h"
#include "dostext.h"

namespace {

// What passing a switch over would do, which every refusal but /c's, /e's
// and /p's gives as its reason.
const char* const passedover = ", and passing it over would run another job than the one meant.";

// The switches, in the order the usage gives them. The usage, the help and
// a refusal's list of the switches are made from this table: a new switch
// is a line here (and a field of the run, for one that stands alone).
struct switch_struct {
  const char* form;      // the switch as the usage shows it, a slash and its letter first, up to its help line
  const char* help;      // its help line
  bool run_struct::*on;  // a switch that stands alone: what it sets
  const char* why;       // its refusal: why kez will not run so (none for one that stands alone)
  const char* fix;       // and how to give it
};
const char* const alonefix = "give each switch on its own, as in /n /l, or run together, as in /n/l.";
const switch_struct switches[] = {
    {"/p<pcboard.dat>  ", "the board's main configuration file", nullptr,
     "/p takes the main configuration file's path, and without one kez would read none.",
     "give the path right after the switch, with no space, as in /pC:\\PCB\\PCBOARD.DAT."},
    {"/c<cnfn#>        ", "the conference, 0 (the default) to 65535", nullptr,
     "/c takes a conference number, and without one the run would repair conference 0.",
     "give the number with the switch, as in /c4."},
    {"/a               ", "every conference", &run_struct::all, nullptr, alonefix},
    {"/n               ", "a look first: nothing written", &run_struct::look, nullptr, alonefix},
    {"/u               ", "uploads too", &run_struct::upload, nullptr, alonefix},
    {"/l               ", "show each line that gets a bar", &run_struct::show, nullptr, alonefix},
    {"/e<log>          ", "keep explanations in a log", nullptr,
     "/e takes the path of the file to keep the explanations in, of at most 127 characters.",
     "give the path with the switch, as in /eC:\\PCB\\KEZ.LOG."},
};

const switch_struct* switchof(char letter) {
  for (const switch_struct& s : switches)
    if (s.form[1] == letter) return &s;
  return nullptr;
}

// The ways to ask for the help: DOS's own, and those of other systems'
// tools, which a sysop new to DOS tries first.
const char* const helpforms[] = {"/?", "/h", "/help", "-h", "-?", "--help"};

char asciilower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool sameignoringcase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; a++, b++)
    if (asciilower(*a) != asciilower(*b)) return false;
  return *a == *b;
}

bool ishelp(const char* arg) {
  for (const char* form : helpforms)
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

// "/p%s": white space, then the path up to the next white space, into out
// (pathmax bytes): pathread; pathnone where there is none, out as it was;
// pathlong where it does not fit, out its first 127 characters.
constexpr int pathnone = 0, pathread = 1, pathlong = 2;
int readpath(const char* s, char* out) {
  while (isspacebyte(*s)) s++;
  size_t n = 0;
  while (s[n] && !isspacebyte(s[n])) n++;
  if (n == 0) return pathnone;
  const bool fits = n <= size_t(pathmax - 1);
  if (!fits) n = pathmax - 1;
  memcpy(out, s, n);
  out[n] = '\0';
  return fits ? pathread : pathlong;
}

// "/p, /c, /a, /n, /u, /l and /e": the switches of the table, those that
// stand alone only where alone is set.
const char* switchlist(bool alone) {
  static char list[4 * int(sizeof switches / sizeof switches[0]) + 8];
  char* p = list;
  int left = 0;
  for (const switch_struct& s : switches) left += !alone || s.on != nullptr;
  for (const switch_struct& s : switches) {
    if (alone && s.on == nullptr) continue;
    *p++ = '/';
    *p++ = s.form[1];
    p = puttext(p, --left > 1 ? ", " : left == 1 ? " and " : "");
  }
  *p = '\0';
  return list;
}

// The usage: the command and its example, then each switch and its help
// line; with full (the help), the ways to ask for the help too.
void usagelines(bool full) {
  say("Command: KEZ.EXE /p<pcboard.dat> /c<cnfn#>\nExample: KEZ.EXE /pD:\\PCB0\\PCBOARD.DAT /c4\n");
  for (const switch_struct& s : switches) {
    say("  ");
    say(s.form);
    say(s.help);
    say("\n");
  }
  if (!full) return;
  say("  ");
  say(helpforms[0]);
  say("               this help; so do");
  constexpr int forms = int(sizeof helpforms / sizeof helpforms[0]);
  for (int k = 1; k < forms; k++) {
    say(k == 1 ? " " : k + 1 == forms ? " and " : ", ");
    say(helpforms[k]);
  }
  say("\n  --version        kez's version\n");
}

// A refused argument: the usage, and what was wrong with it, by the switch
// at fault (readswitch's fault): '-', a switch's letter, or any other byte
// after a slash, which names no switch kez has.
void refuse(const char* arg, char fault) {
  usage();
  const switch_struct* s = switchof(fault);
  if (s != nullptr && s->why != nullptr) {
    explain(arg, " is refused: ", s->why);
  } else if (s != nullptr) {
    explain(arg, " is refused: ", switchlist(true), " each stand alone", passedover);
  } else {
    if (fault == '-')
      explain(arg, " is refused: kez's switches begin with a slash", passedover);
    else if ((fault >= 'a' && fault <= 'z') || (fault >= '0' && fault <= '9'))
      explain(arg, " is refused: kez has no switch /", letter(fault), passedover);
    else
      explain(arg, " is refused: a slash with no letter is no switch", passedover);
    explain("kez's switches are ", switchlist(false), ", each after a slash; /? tells what each does.");
    return;
  }
  explain(s->fix);
}

// One switch of an argument, at p: exitok, argignored, or the code that
// ends the run (*fault the switch at fault). *next is where the next
// switch run together with it begins, or nullptr: a switch that stands
// alone, or /c's number, may have another right after it ("/n/l",
// "/c4/n"); /p and /e take the rest of the argument.
int16_t readpiece(char* p, run_struct* run, char** next, char* fault) {
  *next = nullptr;
  if (p[0] != '/') return argignored;
  const char option = p[1];
  *fault = option;
  const switch_struct* s = switchof(option);
  if (s == nullptr) return exitrefused;
  if (option == 'c') {
    char* end;
    if (!readcnfnum(p + 2, &run->cnfnum, &end)) return exitrefused;
    if (*end == '/') *next = end;
    return exitok;
  }
  if (option == 'p') {
    run->pcbdatgiven = true;
    const int got = readpath(p + 2, run->pcbdat);
    return got == pathread ? exitok : got == pathlong ? exitopen : exitrefused;
  }
  if (option == 'e') {
    const int got = readpath(p + 2, run->log);
    if (got == pathread) return exitok;
    run->log[0] = '\0';
    return exitrefused;
  }
  if (p[2] != '\0' && p[2] != '/') return exitrefused;
  run->*s->on = true;
  if (p[2] == '/') *next = p + 2;
  return exitok;
}

}  // namespace

void usage() { usagelines(false); }

bool readhelp(int argc, char** argv, run_struct* run) {
  bool showversion = false;
  for (int k = 1; k < argc; k++) {
    if (ishelp(argv[k])) {
      banner();
      usagelines(true);
      say(hosthelp());
      say("\n");
      run->worst.code = exithelp;
      return false;
    }
    showversion = showversion || sameignoringcase(argv[k], "--version");
  }
  if (!showversion) return true;
  say("kez ");
  say(version);
  say("\n");
  run->worst.code = exithelp;
  return false;
}

// What would silently change the job is refused: "-n" and "-c1", which read
// as no switch at all and would turn a look into a repair, a switch kez
// does not know ("/b" for "/n"), a /c without a number ("/cgames", "/c"
// before "1"), which would repair conference 0, a switch that stands alone
// with more after it ("/nl", "/all"), and a /p or an /e without its path.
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

// Every argument is read, so that the log's path is known wherever it
// stands; then the first argument at fault ends the run, before anything
// of the board is opened, its explanation in the log too. A path too long
// for pcbdat ends it the same way: cut short, it could name some other
// file.
bool readcmdline(int argc, char** argv, run_struct* run) {
  if (argc <= 1) {
    usage();
    say("\n");
    run->worst.code = exithelp;
    return false;
  }
  int16_t code = exitok;
  char cause[pathmax] = "";  // the argument at fault as given, its first 127 characters
  char fault = 0;
  for (int k = 1; k < argc; k++) {
    char given[pathmax];
    size_t n = strlen(argv[k]);
    if (n > size_t(pathmax - 1)) n = pathmax - 1;
    memcpy(given, argv[k], n);
    given[n] = '\0';
    char at;
    const int16_t got = readswitch(argv[k], run, &at);
    if (got == argignored && run->ignored[0] == '\0') strcpy(run->ignored, given);
    if (got == exitok || got == argignored || code != exitok) continue;
    code = got;
    fault = at;
    strcpy(cause, got == exitopen ? run->pcbdat : given);
  }
  // Without a /p the board is the one PCBDAT or the current directory
  // names: an argument passed over may have been the /p meant, mistyped.
  const bool nop = code == exitok && !run->pcbdatgiven && run->ignored[0] != '\0';
  if (code == exitok && !nop) return true;
  // The explanation goes in the log too, whose drive the DOSBox
  // configuration may map.
  readdrives(run);
  hostlogto(run->log);
  if (code == exitopen) {
    explain("the /p path", toolong, ".");
    explain("give the main configuration file a shorter path, or set PCBDAT to it and leave out /p.");
    return failed(run, code, cause);
  }
  if (nop) {
    usage();
    explain(run->ignored, " is refused: it is no switch, and without /p kez would repair the board that PCBDAT or ",
            "the current directory names.");
    explain("give the main configuration file with /p, as in /pC:\\PCB\\PCBOARD.DAT.");
    return failed(run, exitrefused, run->ignored);
  }
  refuse(cause, fault);
  return failed(run, exitrefused, cause);
}
