// How the board reads a listing, and so where a lost bar goes back: the one
// place that says it. The exact scan runs the board's own reader here a
// byte at a time (boardbytes); the fast scan of common listings, the check
// each host makes before it stores a bar (storecheck) and the DOS host take
// their columns, kinds and limits from here and are held equal to it.
//
// The board's reader. The board reads a listing a line at a time into a
// buffer of 121 bytes, from a disk buffer of 8,192:
// - a line ends at a CR. One LF right after the CR is passed over, and one
//   more at the start of the next read, so CR LF and CR LF LF each end one
//   line; any other LF is a byte of the line;
// - a read takes at most 120 bytes: a longer line comes back in pieces,
//   each a line of its own, and a line of exactly 120 is followed by an
//   empty one (the CR is left for the next read). A read after such a cut
//   passes over an LF at its start too;
// - the first ^Z ends the listing; the bytes before it on its line still
//   come back;
// - a NUL ends a line's text wherever the board measures it;
// - at each edge of its disk buffer (every 8,192 bytes) the board's reader
//   has two quirks, seen on the board itself: an LF that starts the next
//   disk buffer while a line is being read is dropped (the line reads on
//   without it), and a line whose first byte would start the next disk
//   buffer right after the LF that the start of its read passed over comes
//   back empty.
//
// The kinds of line (of each piece): a space first and a bar in its text is
// a continuation line; a space first and no bar, text; otherwise, where its
// text holds at least 30 bytes and at offset 23 stands a date by the board's
// own test, or ARCH, CD-ROM, DELETE or OFF-LINE, a file's first line; else
// text. A file is its first line and the continuation lines right after it;
// the board shows 58 of them at most.
//
// A bar (the 32nd byte of a line becomes "|") goes where all hold: the line
// starts a line (the file's start, or after a CR), not a piece after a cut;
// its first 32 bytes are spaces and the first byte after its leading spaces
// in the piece is no bar; the line before, as the repair leaves it, belongs
// to a file and is a whole line of fewer than 120 bytes; it is no later
// than the 58th continuation line of its file; and no ^Z stands before it.
#ifndef KEZ_RULE_H
#define KEZ_RULE_H

#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr int barcol = 32;          // the column of a continuation line's bar, as the board writes it
constexpr int barat = barcol - 1;   // its offset in the line: 31 spaces stand before it
constexpr int piecemax = 120;       // bytes the board reads of a line at a time: its buffer of 121, less the NUL
constexpr uint32_t diskbuffer = 8192;  // the board's disk buffer, at whose edges its reader has its quirks

// An offset in a listing. FAT holds files of 4 GiB less a byte at the most,
// and kez.exe's 16-bit code pays for every wider one.
#ifdef KEZ_DOS
using fileoff = uint32_t;
#else
using fileoff = int64_t;
#endif
constexpr fileoff offnone = fileoff(-1);  // before the listing's first byte
constexpr int contmax = 58;         // continuation lines of a file that the board shows
constexpr int fileminlen = 30;      // bytes of text a file's first line holds at the least
constexpr int datecol = 24;         // where a file's first line has its date
constexpr int dateat = datecol - 1;
constexpr int datelen = 8;          // MM-DD-YY
constexpr int headmax = dateat + datelen;  // 31: the first bytes of a line, which tell a file's first line

constexpr unsigned char barbyte = '|';
constexpr unsigned char lfbyte = '\n';
constexpr unsigned char crbyte = '\r';
constexpr unsigned char zbyte = 0x1a;

// The kinds of line.
constexpr int textkind = 0;
constexpr int contkind = 1;  // a continuation line: a file's line where the line before it is one
constexpr int filekind = 2;  // a file's first line

// The kind of a piece whose text (its bytes before a NUL) is text bytes long,
// of which head holds the first (headmax where there are more), with a bar
// in its text or not. The date's 8 bytes are tested as the board tests
// them: ==-==-==, or a dash at offset 2 or 5 (the other may be anything)
// with 00-00-00, or a month of 1 to 12, a day of 1 to 31 and a year of 0 to
// 99, each number two bytes less 48 apiece, bytes over 127 as the values
// they are, and no test that they are digits (PCBoard 15.22 itself takes
// ")" and 0x80 for 10); or ARCH, CD-ROM, DELETE or OFF-LINE, compared as
// their own length. On a line of exactly 30 bytes the date's last byte is
// the NUL after the text.
int piecekind(const unsigned char* head, size_t text, bool bar);

// The kind of a piece of n raw bytes, all at p.
inline int piecekindof(const unsigned char* p, size_t n) {
  const void* nul = memchr(p, 0, n);
  const size_t text = nul != nullptr ? size_t(static_cast<const unsigned char*>(nul) - p) : n;
  const bool bar = text > 0 && p[0] == ' ' && memchr(p, barbyte, text) != nullptr;
  return piecekind(p, text, bar);
}

// The last CR of the n bytes at p, or nullptr: where the line before another
// ends. glibc's and the DOS runtime's search are many times a loop's speed.
inline const unsigned char* lastcr(const unsigned char* p, size_t n) {
#if defined(__GLIBC__) || defined(KEZ_DOS)
  return static_cast<const unsigned char*>(memrchr(p, crbyte, n));
#else
  while (n > 0)
    if (p[--n] == crbyte) return p + n;
  return nullptr;
#endif
}

// How many of the n bytes at p are spaces before the first that is not:
// where a line's first byte after its leading spaces stands. On a 386 a
// run of spaces is passed four bytes an instruction.
inline size_t leadingspaces(const unsigned char* p, size_t n) {
  size_t k = 0;
#ifdef KEZ_DOS
  size_t words = n / 4;
  if (words > 0) {
    const unsigned char* q = p;
    asm volatile("repe scasl\n\tje 1f\n\tsubl $4, %%edi\n1:"
                 : "+D"(q), "+c"(words)
                 : "a"(0x20202020u)
                 : "cc", "memory");
    k = size_t(q - p);
  }
#endif
  while (k < n && p[k] == ' ') k++;
  return k;
}

// Whether the barcol bytes at p are spaces: where a line may need its bar.
inline bool barcolspaces(const unsigned char* p) {
#ifdef KEZ_DOS
  // Eight compares of four bytes, and the flag of the last one done tells:
  // every candidate of the scan and every bar's check take this.
  size_t words = barcol / 4;
  bool same;
  asm("repe scasl" : "+D"(p), "+c"(words), "=@ccz"(same) : "a"(0x20202020u) : "memory");
  return same;
#else
  static const unsigned char spaces[barcol + 1] = "                                ";
  return memcmp(p, spaces, barcol) == 0;
#endif
}

// What the board reads otherwise than an editor shows it, a bit each.
constexpr uint8_t toldlf = 1;    // an LF inside a line: the board reads no line end there
constexpr uint8_t toldz = 2;     // a file's line, or a line of 32 spaces and more, after the first ^Z
constexpr uint8_t toldlong = 4;  // a line of 120 bytes or more right above a line of 32 spaces
constexpr uint8_t toldlost = 8;  // a line the board reads as empty, at the edge of its disk buffer

// What the reader tells as it goes, to a sink: a bar (at: where it goes), a
// bar standing right after a line's leading spaces where no file is above
// it (at: the bar), a line that would get a bar but for the 58 the board
// shows (at: its 32nd space), and each thing told above (at: the start of
// the line concerned). line is the editor's number of the line concerned
// (lines end at CR LF, at CR and at LF), from 1.
constexpr int eventbar = 0;
constexpr int eventstray = 1;
constexpr int eventpast = 2;
constexpr int eventtold = 3;  // and told holds the reason's bit
struct boardsink_struct {
  void (*event)(void* ctx, int what, uint8_t told, fileoff at, fileoff line);
  void* ctx;
};

// Where the board's reader stands in a listing, and what it has made of it.
struct board_struct {
  fileoff off;       // the offset of the next byte
  // The reader.
  uint8_t skip;      // LFs passed over before the next piece's first byte: 2 after a CR, 1 at a read start
  bool linestart;    // the piece in progress begins a line, not after a cut
  fileoff pieceat;   // where its first byte stands
  bool lost;         // it comes back empty: it began at a disk buffer's edge right after a read start's LF
  bool gap;          // an LF the board drops stood among its leading spaces: no bar goes there
  uint8_t len;       // its bytes so far, below piecemax
  uint8_t text;      // those before a NUL
  uint8_t lead;      // its leading spaces while it holds nothing else
  bool bar;          // a bar stands in its text (one the repair puts there too)
  unsigned char head[headmax];
  // The file the pieces before it belong to.
  bool infile;       // the last piece is one of a file's lines
  uint8_t cont;      // its number among the file's continuation lines, 0 for the first line, contmax + 1 at most
  bool whole;        // the last piece was a whole line: begun at a line start and ended by its CR
  bool longbefore;   // the line before is 120 bytes or more
  uint32_t linelen;  // the bytes of the line in progress so far, all its pieces'
  fileoff crat;      // the last CR's offset, -1 for none
  fileoff crbefore;  // the CR's before it: where the check before a bar reads back to
  // The bar of the piece in progress, once its 32 spaces are read.
  uint8_t wait;      // waitnone, waitbar or waitpast
  fileoff at;        // where it goes
  // Past the first ^Z: the line in progress, as an editor shows it.
  bool ended;
  uint8_t zlen, zlead, ztext;
  bool zmore;        // a byte other than a space, tab, NUL or ^Z stands in it
  fileoff zat;       // where it begins
  unsigned char zhead[headmax];
  // What an editor shows otherwise.
  uint8_t told;
  bool crseen;       // the listing has a CR
  // The editor's lines, counted only where a sink is given.
  fileoff line;
  fileoff edat;      // where the editor's line begins
  bool aftercr;
};
constexpr uint8_t waitnone = 0, waitbar = 1, waitpast = 2;

// The reader at a listing's first byte.
void boardstart(board_struct* s);
// The reader over n bytes, the next of the listing. A bar it decides is told
// to sink (a look writes none); with no sink, the editor's lines are not
// counted.
void boardbytes(board_struct* s, const unsigned char* p, size_t n, const boardsink_struct* sink);
// At the listing's end: the line in progress comes back.
void boardend(board_struct* s, const boardsink_struct* sink);
// After a CR at offset cr, as the fast scan hands a listing over: the state
// the reader is in right after it, where the line it ended (whole or not,
// belonging to a file as infile and cont say) ended at cr and the CR before
// that line stood at crbefore.
void boardaftercr(board_struct* s, fileoff cr, fileoff crbefore, bool infile, uint8_t cont, bool whole);

// The check before a bar is stored, in the listing as it is now: whether
// the byte at w[p] still asks for its bar. w holds n bytes of the file from
// offset woff on; they must reach back to the CR before the bar's line's
// line before (or to the file's start) and on to the first byte after the
// bar's line's leading spaces, 120 bytes from its start at the most, or to
// the file's end (atend: w ends where the file does). The line before is
// looked at as it is now, by itself: a file's first line or a continuation
// line, whole and of fewer than 120 bytes. 1 for a bar, 0 for none,
// storemore where w does not reach far enough.
constexpr int storemore = -1;
// The bytes around a bar that always reach far enough: the CR before the
// line before and its LFs, the line before (with one LF the board drops),
// its CR and LFs, the 31 spaces; and the rest of the bar's piece after it.
constexpr int storeback = 1 + 2 + piecemax + 1 + 2 + barat;  // 157
constexpr int storeahead = piecemax - barcol + 1;            // 89
int storecheck(const unsigned char* w, size_t n, fileoff woff, size_t p, bool atend);

#endif
