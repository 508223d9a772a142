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
  f->pos = f->len = 0;
}

bool dosopen(dostext_struct* f, const char* path) {
  dosattach(f, hostopenread(path));
  return f->fd != hostnofile;
}

// The next byte of the data, or -1 once it has ended.
static int dosgetc(dostext_struct* f) {
  for (;;) {
    if (f->ended) return -1;
    if (f->pos == f->len) {
      long got = hostread(f->fd, f->buf, dosblockmax);
      if (got <= 0) {
        f->ended = true;
        f->failed = got < 0;
        return -1;
      }
      f->pos = 0;
      f->len = int(got);
    }
    unsigned char ch = f->buf[f->pos++];
    if (ch == '\r') continue;
    if (ch == 0x1a) {
      f->ended = true;
      return -1;
    }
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

[[noreturn]] void end(int16_t errcode, const char* cause) {
  if (errcode != exitok) printf("\n(%s) %s!", cause, errmsg[errcode]);
  printf("\nExiting w/ ErrorLevel %d.\n", errcode);
  exit(errcode);
}

[[noreturn]] void help() {
  printf("Command: KEZ.EXE /p<pcboard.dat> /c<cnfn#>\n");
  printf("Example: KEZ.EXE /pD:\\PCB0\\PCBOARD.DAT /c4\n");
  printf("\n");
  exit(exitok);
}

static bool isspacebyte(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// "/c%d": white space, a sign, digits. Numbers past 32 bits stop at the
// nearest end of that range, which no conference reaches, so no number ever
// stands for another. No digits leave *cfgnum as it was.
static void readcnfnum(const char* s, int32_t* cfgnum) {
  while (isspacebyte(*s)) s++;
  bool negative = *s == '-';
  if (*s == '-' || *s == '+') s++;
  if (*s < '0' || *s > '9') return;
  int64_t n = 0;
  for (; *s >= '0' && *s <= '9'; s++)
    if (n <= INT32_MAX) n = n * 10 + (*s - '0');
  if (negative) n = -n;
  *cfgnum = n > INT32_MAX ? INT32_MAX : n < INT32_MIN ? INT32_MIN : int32_t(n);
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

bool readswitch(char* arg, char* pcbdat, int32_t* cfgnum) {
  lowercase(arg);
  if (arg[0] != '/' || arg[1] == '\0') return true;
  char option = arg[1];
  if (option == 'c') readcnfnum(arg + 2, cfgnum);
  if (option == 'p') return readpath(arg + 2, pcbdat);
  return true;
}

// A path too long for pcbdat ends the run before anything is opened: cut
// short, it could name some other file.
void readcmdline(int argc, char** argv, char* pcbdat, int32_t* cfgnum) {
  if (argc <= 1) help();
  for (int posi = 1; posi < argc; posi++)
    if (!readswitch(argv[posi], pcbdat, cfgnum)) end(exitopen, pcbdat);
}

// Configuration readers

bool readnthline(dostext_struct* f, int64_t wanted, char* out) {
  char textline[pathmax];
  if (wanted < 1) return false;
  for (int64_t posi = 0; posi < wanted; posi++)
    if (!dosgets(f, textline, pathmax)) return false;
  size_t n = strlen(textline);
  if (n > 0 && textline[n - 1] == '\n') textline[n - 1] = '\0';
  strcpy(out, lowercase(textline));
  return true;
}

// The stage around readnthline: a file that does not open ends the run with
// code 1, one without the wanted line (or whose reads fail) with code 2.
static void readnameline(const char* path, int64_t wanted, char* out) {
  dostext_struct f;
  if (!dosopen(&f, path)) end(exitopen, path);
  if (!readnthline(&f, wanted, out)) end(exiteof, path);
  dosclose(&f);
}

void readpcbdat(const char* pcbdat, char* cnames) { readnameline(pcbdat, nameline, cnames); }

void readcnames(const char* cnames, int32_t cnfnum, char* dirlst) {
  int64_t wanted = cnfnum >= 0 && cnfnum <= cnfmax ? int64_t(cnfnum) * cnfblock + nameline : 0;
  readnameline(cnames, wanted, dirlst);
}

int16_t readrecords(dostext_struct* f, dir_list_struct* list) {
  memset(list, 0, sizeof(dir_list_struct) * listmax);
  int16_t posi = 0;
  for (; posi < listmax; posi++) {
    dir_list_struct* r = &list[posi];
    if (!dosgets(f, r->file, sizeof r->file) || !dosgets(f, r->dir, sizeof r->dir) ||
        !dosgets(f, r->desc, sizeof r->desc) || !dosgets(f, r->sort, sizeof r->sort))
      break;
  }
  return posi;
}

void readdirlst(const char* dirlst, dir_list_struct* list, int16_t* numdir) {
  dostext_struct dir_f;
  if (!dosopen(&dir_f, dirlst)) end(exitopen, dirlst);
  int16_t posi = readrecords(&dir_f, list);
  // A list cut short by the end of its data is complete; one cut short by a
  // read error is not, and repairing only part of it would look like success.
  if (dir_f.failed) end(exiteof, dirlst);
  dosclose(&dir_f);
  *numdir = posi;
}

// Listing repair

void fixpcbdir(dir_list_struct* list, int16_t numdir) {
  alignas(listblockalign) static unsigned char block[listblockmax];
  static uint32_t bars[barsmax(listblockmax)];
  char dirfile[pathmax];
  for (int16_t dirnum = 0; dirnum < numdir; dirnum++) {
    strcpy(dirfile, rtrim(list[dirnum].file));
    hostfile pcb_f = hostopenupdate(dirfile);
    if (pcb_f == hostnofile) end(exitopen, dirfile);
    lowercase(dirfile);
    printf("#%3d  %s\n", dirnum + 1, dirfile);
    fflush(stdout);
    bool ok = fixlisting(pcb_f, block, listblockmax, bars);
    if (!hostclose(pcb_f) || !ok) end(exitio, dirfile);
  }
}
