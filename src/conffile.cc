// The conference file, text or binary, read a conference at a time.
#include "conffile.h"

#include <cstdio>
#include <cstring>

#include "relative.h"

void keepname(const char* text, int width, char* out) {
  int n = 0;
  while (n < width && text[n] != '\0') n++;
  if (out != text) memcpy(out, text, size_t(n));
  out[n] = '\0';
  hostspelled(rtrim(out));
  lowercase(out);
}

void keepline(const char* text, int64_t textlen, int64_t line, const char* path, const char* what, int width,
              char* out) {
  if (textlen > width) {
    char shown[pathmax];
    memcpy(shown, text, size_t(width));
    shown[width] = '\0';
    notice("line ", line, " of ", where(path), what, " is ", textlen, " characters; the board reads its first ",
           int64_t(width), ": ", rtrim(shown));
  }
  keepname(text, width, out);
}

bool readfield(const char* field, int width, char* out, bool trim) {
  const char* nul = static_cast<const char*>(memchr(field, '\0', size_t(width)));
  if (nul == nullptr) return false;
  memcpy(out, field, size_t(nul - field) + 1);
  if (trim) rtrim(out);
  hostspelled(out);
  lowercase(out);
  return true;
}

bool siblingname(const char* cnames, const char* ext, char* out) {
  const size_t n = strlen(cnames), extlen = strlen(ext);
  if (n == 0 || n + extlen > size_t(pathmax - 1)) return false;
  for (size_t k = n; k > 0 && cnames[k - 1] != '\\' && cnames[k - 1] != '/' && cnames[k - 1] != ':'; k--)
    if (cnames[k - 1] == '.') return false;
  memcpy(out, cnames, n);
  memcpy(out + n, ext, extlen + 1);
  return true;
}

namespace {

// Conference n past the board's last, whose number is last: count lines
// or records of the conference file at path hold.
void explainpast(int32_t n, int64_t last, const char* path, int64_t count, const char* unit) {
  explain("conference ", n, " is past the board's last conference, ", last, ": ", where(path), " holds ", count, unit,
          ": give /c one of 0 to ", last, ".");
}

// A block's line 1, the conference's name, as it shows: trailing spaces
// removed, cut to confnamemax - 1 characters.
void keepconfname(const char* textline, char* out) {
  const size_t n = strlen(textline);
  const size_t keep = n < size_t(confnamemax - 1) ? n : size_t(confnamemax - 1);
  memcpy(out, textline, keep);
  out[keep] = '\0';
  rtrim(out);
}

// The conference file a 15.x board reads, <cnames>.@@@, into out (pathmax
// bytes), where it exists.
bool binaryname(const char* cnames, char* out) { return siblingname(cnames, binaryext, out) && hostexists(out); }

// The block of conference n from the text file, which stands at its start
// (after the blocks before it, skipped where they are not wanted). Line
// 31 names its directory list, lines 15 and 18 its upload listings, each
// kept as the board keeps it, the upload lines (read with /u) only where
// line 31 names a file area. A file that ends before a block's line 31 is
// cut short: for /c
// where the conference wanted is past it, for /a where a block is begun
// (conference 0's always: every board has it); a file that ends with a
// whole block, or after a line 31, just ends the walk.
int16_t textentry(conffile_struct* c, int32_t n, bool walk, conference_struct* e) {
  char textline[pathmax];
  // More than the conferences kez serves: the file is out of step with any
  // board, and the conferences past the last are neither repaired nor
  // passed over in silence. A read that fails there is no end either.
  int64_t len, text;
  if (n > cnfmax) {
    c->ended = true;
    if (!dosgetline(&c->text, textline, pathmax, &len, &text) && !c->text.failed) return confend;
    if (!c->text.failed)
      explain(where(c->path),
              " holds more than 65,536 conferences, more than any board: the walk ends after 65535.");
    return exiteof;
  }
  bool named = false;
  int line = 0;  // the lines of the block read
  for (; c->next <= n; c->next++) {
    const bool wanted = c->next == n;
    named = false;
    for (line = 0; line < cnfblock && dosgetline(&c->text, textline, pathmax, &len, &text); line++) {
      c->lines++;
      if (!wanted) continue;
      if (line == 0) keepconfname(textline, e->name);
      static const char* const what[] = {", a directory list,", ", a public upload listing,", ", a private upload listing,"};
      const int k = line == publicline - 1 ? 0 : line == privateline - 1 ? 1 : -1;
      if (line == nameline - 1 || (c->uploads && k >= 0))
        keepline(textline, text, int64_t(n) * cnfblock + line + 1, c->path, what[k + 1],
                 k < 0 ? dirlstwidth : uploadtextwidth, k < 0 ? e->dirlst : e->uploads.file[k]);
      if (line != nameline - 1) continue;
      named = true;
      if (!walk) break;  // /c needs no more of the file
    }
    if (line < cnfblock) c->ended = true;
    if (c->ended && !named) break;
  }
  if (c->text.failed) return exiteof;  // the host layer has told why
  if (!named) {
    e->uploads.file[0][0] = e->uploads.file[1][0] = '\0';
    if (walk && line == 0 && n > 0) return confend;
    if (c->lines >= nameline && !walk)
      explainpast(n, quotient(c->lines - nameline, cnfblock), c->path, c->lines, linesword(c->lines));
    if (explainctrlz(&c->text, c->path, c->lines)) return exiteof;
    if (c->lines < nameline)
      explain(where(c->path), " holds ", c->lines, linesword(c->lines),
              ", fewer than conference 0's 31: line 31 of PCBOARD.DAT may name some other file.");
    else if (walk)
      explain(where(c->path), " ends inside the block of conference ", n, setupagain);
    return exiteof;
  }
  if (e->dirlst[0] != '\0') return exitok;
  e->uploads.file[0][0] = e->uploads.file[1][0] = '\0';
  if (!walk)
    explain("conference ", n, " has no file area: line ", int64_t(n) * cnfblock + nameline, " of ", where(c->path),
            " is empty", noarea);
  return exitok;
}

// How a conference's record of the binary file came out.
enum record_enum {
  recordread,    // its fields are in e
  recordpast,    // the file does not hold it whole: past the last conference
  recordbad,     // a field without its NUL: out of sync with the board
  recordfailed,  // a read failed
};

// Conference n's record: its directory list and, with /u where the
// conference has a file area, its upload listings. Only these fields are
// read, each where it stands, so no record has to fit the DOS data segment.
int readrecord(conffile_struct* c, int32_t n, conference_struct* e) {
  const int64_t start = binaryheader + int64_t(n) * binaryrecord;
  // DirNameLoc to the record's end, in one read that tells too whether the
  // record is whole: a partial last record is none.
  char tail[binaryrecord - dirnameat];
  long got = hostpread(c->records, tail, long(sizeof tail), start + dirnameat);
  if (got < 0) return recordfailed;
  if (got < long(sizeof tail)) return recordpast;
  if (!readfield(tail, dirnamewidth, e->dirlst)) return recordbad;
  char name[namewidth];
  if (hostpread(c->records, name, namewidth, start + nameat) != namewidth) return recordfailed;
  const char* nul = static_cast<const char*>(memchr(name, '\0', namewidth));
  const size_t namelen = nul != nullptr ? size_t(nul - name) : size_t(namewidth);
  memcpy(e->name, name, namelen);
  e->name[namelen] = '\0';
  rtrim(e->name);
  if (!c->uploads || e->dirlst[0] == '\0') return recordread;
  char fields[privateat + uploadwidth - publicat];  // UpldDir to PrivDir's end
  if (hostpread(c->records, fields, long(sizeof fields), start + publicat) != long(sizeof fields)) return recordfailed;
  static_assert(uploadwidth <= uploadpathmax, "an upload field fits a record's path");
  const int at[uploadmax] = {0, privateat - publicat};
  for (int k = 0; k < uploadmax; k++) {
    if (!readfield(fields + at[k], uploadwidth, e->uploads.file[k], true)) return recordbad;
  }
  return recordread;
}

// The binary file's header, read once, before its first record: the record
// size that every 15.x release writes. Then the record of conference n; a
// record out of sync fails that conference alone: every other record stands
// where it did.
int16_t binaryentry(conffile_struct* c, int32_t n, bool walk, conference_struct* e) {
  if (c->next == 0) {
    unsigned char header[binaryheader];
    if (hostpread(c->records, header, binaryheader, 0) != binaryheader ||
        (header[0] | header[1] << 8) != binaryrecord) {
      c->ended = true;
      explain(where(c->path), " does not begin with 548, every 15.x release's record size", setupagain);
      return exiteof;
    }
  }
  c->next = n + 1;
  const int got = readrecord(c, n, e);
  if (got == recordpast) {
    c->ended = true;
    const int64_t size = walk || n == 0 ? 0 : hostfilesize(c->records);
    const int64_t records = size > binaryheader ? quotient(size - binaryheader, binaryrecord) : 0;
    if (records > 0)
      explainpast(n, records - 1, c->path, records, " records");
    else if (n == 0 || !walk)  // every board has conference 0
      explain(where(c->path), " holds no whole record, not even conference 0's", setupagain);
    return walk && n > 0 ? confend : exiteof;
  }
  // Past conference 65535 a whole record is one more than kez serves: the
  // file is out of step with any board. A read that fails ends the walk.
  if (got == recordfailed || n > cnfmax) {
    c->ended = true;
    if (got != recordfailed)  // a read that failed the host layer has told
      explain(where(c->path),
              " holds more than 65,536 records, more than any board: the walk ends after 65535.");
    return exiteof;
  }
  if (got == recordbad) {
    explain("the record of conference ", n, " in ", where(c->path),
            " has a name without its NUL", setupagain);
    return exiteof;
  }
  if (e->dirlst[0] == '\0' && !walk)
    explain("conference ", n, " has no file area: its record in ", where(c->path),
            " names no directory list", noarea);
  return exitok;
}

}  // namespace

bool confopen(run_struct* run, conffile_struct* c, const char* cnames) {
  c->binary = binaryname(cnames, c->path);
  if (!c->binary) strcpy(c->path, cnames);
  c->uploads = run->upload;
  c->ended = false;
  c->next = 0;
  c->lines = 0;
  if (c->binary) {
    c->records = hostopenread(c->path);
    if (c->records == hostnofile) return failed(run, exitopen, c->path);
  } else if (!dosopen(&c->text, c->path)) {
    bool advised;
    if (const char* from = fromhere(run, cnames, &advised))
      explain("line 31 of ", where(run->pcbdat), " names ", cnames, from, advised ? "." : correctit);
    return failed(run, exitopen, c->path);
  }
  return true;
}

namespace {

int16_t entry(conffile_struct* c, int32_t n, bool walk, conference_struct* e) {
  e->number = n;
  e->name[0] = '\0';
  strcpy(e->from, c->path);
  e->binary = c->binary;
  e->dirlst[0] = '\0';
  e->uploads.file[0][0] = e->uploads.file[1][0] = '\0';
  if (c->ended) return walk ? confend : exiteof;
  return c->binary ? binaryentry(c, n, walk, e) : textentry(c, n, walk, e);
}

}  // namespace

int16_t confentry(conffile_struct* c, int32_t n, conference_struct* e) { return entry(c, n, false, e); }

int16_t confnext(conffile_struct* c, conference_struct* e) { return entry(c, c->next, true, e); }

void confclose(conffile_struct* c) {
  if (c->binary)
    hostclose(c->records);
  else
    dosclose(&c->text);
}

// A conference outside those served opens its file all the same, so that a
// file that is not there is told first.
bool readcnames(run_struct* run, const char* cnames, conffile_struct* c, conference_struct* e) {
  const int32_t n = run->cnfnum;
  const bool served = n >= 0 && n <= cnfmax;
  if (!served) explain("conference ", n, " is out of range: kez serves conferences 0 to 65535.");
  if (!confopen(run, c, cnames)) return false;
  const int16_t code = served ? confentry(c, n, e) : exiteof;
  confclose(c);
  return code == exitok || failed(run, code, c->path);
}
