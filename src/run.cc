// How a run reports and ends: its failures, its explanations, its closing
// lines.
#include "run.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

const char* const version = "1.00";

const char* const toolong = " is longer than the 127 characters of a path: cut short, it could name another file";
const char* const correctit = "; correct it with the board's setup.";
const char* const setupagain = ": let the board's setup write it again.";
const char* const noarea = "; give it one with the board's setup, or name another conference.";

const char* const errmsg[] = {
    "",                               // exitok: never shown
    "Error Opening File",             // exitopen
    "Unexpected EOF or Out-Of-Sync",  // exiteof
    "Listing Misread by PCBoard",     // exitmisread
    "Error Reading or Writing File",  // exitio
    "Bars Missing",                   // exitlook
    "Run Interrupted",                // exitbreak
    "Argument Refused",               // exitrefused
};

bool failed(run_struct* run, int16_t code, const char* cause) {
  run->last.code = code;
  strcpy(run->last.cause, cause);
  if (code > run->worst.code) run->worst = run->last;
  return false;
}

// The id's four words folded, times the golden ratio's 32 bits, whose top
// bits spread ids that differ in a few low ones (inodes made one after
// another): one multiply of 32 bits, which a 386 makes in one instruction.
hostid_struct* idslot(hostid_struct* table, int bits, const hostid_struct& id) {
  const uint32_t folded = uint32_t(id.a) ^ uint32_t(id.a >> 32) ^ uint32_t(id.b) ^ uint32_t(id.b >> 32);
  const uint32_t mask = (uint32_t(1) << bits) - 1;
  for (uint32_t slot = folded * 0x9e3779b1u >> (32 - bits);; slot = (slot + 1) & mask) {
    hostid_struct* s = &table[slot];
    if (sameid(*s, id) || (s->a == 0 && s->b == 0)) return s;
  }
}

void say(const char* text) { fputs(text, stdout); }

const char* saynumber(int64_t n, int width) {
  static char text[numbermax];
  char digits[numbermax];
  const int len = int(putnumber(digits, n) - digits);
  int k = 0;
  while (k < width - len) text[k++] = ' ';
  memcpy(text + k, digits, size_t(len));
  text[k + len] = '\0';
  return text;
}

namespace {

// "(cause) message!", the cause and the message of code.
void sayfailure(const char* cause, int16_t code) {
  say("(");
  say(cause);
  say(") ");
  say(errmsg[code]);
  say("!");
}

}  // namespace

void reportinplace(const run_struct* run) {
  sayfailure(run->last.cause, run->last.code);
  say("\n");
}

char* puttext(char* p, const char* s) {
  while (*s) *p++ = *s++;
  return p;
}

char* putnumber(char* p, int64_t n) {
  if (n < 0) *p++ = '-';
#ifdef KEZ_DOS
  // kez.exe's numbers fit 32 bits (a FAT file's sizes and offsets, a
  // board's lines and conferences), and its 16-bit code would pay for a
  // division of 64.
  uint32_t v = n < 0 ? 0 - uint32_t(n) : uint32_t(n);
#else
  uint64_t v = n < 0 ? 0 - uint64_t(n) : uint64_t(n);
#endif
  char digits[24];
  int k = 0;
  do digits[k++] = char('0' + v % 10);
  while ((v /= 10) > 0);
  while (k > 0) *p++ = digits[--k];
  return p;
}

namespace {

void failureline(int16_t code, const char* cause) {
  say("\n");
  sayfailure(cause, code);
}

[[noreturn]] void exitwith(int16_t code) {
  say("\nExiting w/ ErrorLevel ");
  say(saynumber(code));
  say(".\n");
  exit(code);
}

}  // namespace

// With /a /n, a failure and lines that need a bar are both news for the
// batch file: the repair that follows goes past the failure and bars
// every listing it can, so the exit code says both (exitlookfailed plus the
// failure's code), and the closing lines give the failure and the count. A
// listing the board misreads is told the same way beside the count, on /c
// as on /a, since nothing ended the run there; a failure outranks it.
//
// The log's part of a run that wrote bars ends with their count; a run
// that failed has its log opened, explanation or none, so that its date
// line tells it.
void endrun(const run_struct* run) {
  const failure_struct& worst = run->worst;
  if (worst.code == exithelp) exit(exitok);
  if (!run->look && run->lines > 0) {
    char count[pathmax];
    char* p = putnumber(puttext(count, "kez: wrote "), run->lines);
    p = putnumber(puttext(p, run->lines == 1 ? " bar in " : " bars in "), run->listings);
    *puttext(p, run->listings == 1 ? " listing." : " listings.") = '\0';
    hostlogline(count);
  }
  if (worst.code != exitok && worst.code != exitlook) hostlogopen();
  hostlogend();
  const bool barsmissing = run->look && run->lines > 0;
  const bool both = barsmissing && run->all;
  if (worst.code != exitok && !both) {
    failureline(worst.code, worst.cause);
    exitwith(worst.code);
  }
  int16_t code = worst.code;
  if (code == exitok && run->misread[0] != '\0') {
    failureline(exitmisread, run->misread);
    code = exitmisread;
  }
  if (!barsmissing) exitwith(code);
  char summary[pathmax];
  char* p = putnumber(summary, run->lines);
  p = puttext(p, run->lines == 1 ? " line in " : " lines in ");
  p = putnumber(p, run->listings);
  p = puttext(p, run->listings == 1 ? " listing" : " listings");
  *p = '\0';
  if (worst.code != exitok) failureline(worst.code, worst.cause);
  failureline(exitlook, summary);
  exitwith(int16_t(code == exitok ? exitlook : exitlookfailed + code));
}

// A Ctrl-C or Ctrl-Break, which the DOS host tells at its next file call:
// the run ends there, whatever stage it is in, every byte written so far a
// whole bar.
void hostinterrupted() {
  explain("Ctrl-C or Ctrl-Break stopped the run; a later run puts in the rest.");
  failureline(exitbreak, "Ctrl-C or Ctrl-Break");
  exitwith(exitbreak);
}

void banner() {
  say("\nBrelvane Utility Version ");
  say(version);
  say(".\n(C) 2026 the kez developers.\nReach us through the kez project's issue tracker.\n\n");
}
