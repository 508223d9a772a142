// The board's reader a byte at a time, and the check before a bar.
#include "rule.h"

namespace {

// Two bytes as a number of the date test.
inline int number(const unsigned char* p) { return (p[0] - '0') * 10 + (p[1] - '0'); }

}  // namespace

int piecekind(const unsigned char* head, size_t text, bool bar) {
  if (text > 0 && head[0] == ' ') return bar ? contkind : textkind;
  if (text < size_t(fileminlen)) return textkind;
  unsigned char d[datelen];
  memcpy(d, head + dateat, datelen - 1);
  d[datelen - 1] = text >= size_t(headmax) ? head[headmax - 1] : 0;
  // Most lines of text fail at the dash; a file's line passes at its numbers.
  // The scan asks this of the line before every line of 32 spaces.
  if (d[2] == '-' || d[5] == '-') {
    if (memcmp(d, "==-==-==", datelen) == 0 || memcmp(d, "00-00-00", datelen) == 0) return filekind;
    const unsigned month = unsigned(number(d) - 1), day = unsigned(number(d + 3) - 1), year = unsigned(number(d + 6));
    if (month < 12 && day < 31 && year <= 99) return filekind;
  }
  const char* word = d[0] == 'A' ? "ARCH" : d[0] == 'C' ? "CD-ROM" : d[0] == 'D' ? "DELETE" : d[0] == 'O' ? "OFF-LINE" : "";
  size_t k = 0;
  while (word[k] != '\0' && d[k] == static_cast<unsigned char>(word[k])) k++;
  return k > 0 && word[k] == '\0' ? filekind : textkind;
}

namespace {

constexpr int endcr = 0, endcut = 1, endz = 2, endeof = 3;  // what ends a piece

void tell(board_struct* s, const boardsink_struct* sink, int what, uint8_t told, fileoff at) {
  if (what == eventtold) s->told |= told;
  if (sink != nullptr) sink->event(sink->ctx, what, told, at, s->line);
}

// The bar waited for is decided: it goes (or, past the 58th, would) unless
// a bar follows the line's leading spaces.
void resolve(board_struct* s, bool yes, const boardsink_struct* sink) {
  const uint8_t wait = s->wait;
  s->wait = waitnone;
  if (!yes) return;
  if (wait == waitbar) {
    s->bar = true;  // the line holds it now, as the repair leaves it
    tell(s, sink, eventbar, 0, s->at);
  } else {
    tell(s, sink, eventpast, 0, s->at);
  }
}

// A piece comes back: its kind joins it to the file of the pieces before it
// or ends that file.
void endpiece(board_struct* s, int how, const boardsink_struct* sink) {
  if (s->wait != waitnone) resolve(s, true, sink);  // its spaces ran to its end
  if (s->lost && s->len > 0) tell(s, sink, eventtold, toldlost, s->pieceat);
  const int kind = s->lost ? textkind : piecekind(s->head, s->text, s->bar);
  if (kind == filekind) {
    s->infile = true;
    s->cont = 0;
  } else if (kind == contkind && s->infile) {
    if (s->cont <= contmax) s->cont++;
  } else {
    s->infile = false;
    s->cont = 0;
  }
  s->whole = how == endcr && s->linestart;
  if (how == endcr) {
    s->longbefore = s->linelen >= uint32_t(piecemax);
    s->linelen = 0;
  }
  s->len = s->text = s->lead = 0;
  s->bar = s->gap = s->lost = false;
}

// The piece's 32nd leading space, at o, of a piece that begins a line.
void candidate(board_struct* s, fileoff o, const boardsink_struct* sink) {
  if (s->longbefore) tell(s, sink, eventtold, toldlong, o - barat);
  if (!s->whole || !s->infile) return;
  s->wait = s->cont < contmax ? waitbar : waitpast;
  s->at = o;
}

// A byte of the piece in progress.
void take(board_struct* s, unsigned char b, fileoff o, const boardsink_struct* sink) {
  if (s->len == 0) s->pieceat = o;
  if (s->len < headmax) s->head[s->len] = b;
  if (s->text == s->len && b != 0) {
    s->text++;
    if (b == barbyte) s->bar = true;
  }
  if (s->lead == s->len) {  // it holds only spaces so far
    if (b == ' ') {
      if (++s->lead == barcol && s->linestart && !s->gap && !s->lost) candidate(s, o, sink);
    } else {
      // The first byte after its leading spaces.
      if (s->wait != waitnone) resolve(s, b != barbyte, sink);
      if (b == barbyte && s->lead > 0 && s->linestart && !s->lost && !s->infile) tell(s, sink, eventstray, 0, o);
    }
  }
  s->len++;
  if (s->linelen != UINT32_MAX) s->linelen++;
  if (s->len == piecemax) {
    endpiece(s, endcut, sink);
    s->skip = 1;
    s->linestart = false;
  }
}

// After the first ^Z, the line in progress as an editor shows it ends: one
// that the board would show as a file's line, or one of 32 spaces with more
// after them, is a line the board never shows.
void zlineend(board_struct* s, const boardsink_struct* sink) {
  if (s->zmore && (s->zlead >= barcol || piecekind(s->zhead, s->ztext, false) == filekind))
    tell(s, sink, eventtold, toldz, s->zat);
  s->zlen = s->zlead = s->ztext = 0;
  s->zmore = false;
}

void afterz(board_struct* s, unsigned char b, const boardsink_struct* sink) {
  if (b == crbyte || b == lfbyte) {
    zlineend(s, sink);
    return;
  }
  if (b != ' ' && b != '\t' && b != 0 && b != zbyte) s->zmore = true;
  if (s->zlen == 0) s->zat = s->off - 1;
  if (s->zlen == UINT8_MAX) return;  // its first bytes tell the rest
  if (s->zlen < headmax) s->zhead[s->zlen] = b;
  if (s->ztext == s->zlen && b != 0) s->ztext++;
  if (s->zlead == s->zlen && b == ' ') s->zlead++;
  s->zlen++;
}

inline void step(board_struct* s, unsigned char b, fileoff o, const boardsink_struct* sink) {
  if (s->ended) {
    afterz(s, b, sink);
    return;
  }
  if (b == lfbyte) {
    if (s->skip > 0) {
      // The LF the start of a read passes over, where it is a disk buffer's
      // last byte: the line after it comes back empty.
      if (--s->skip == 0 && (uint32_t(o) & (diskbuffer - 1)) == diskbuffer - 1) s->lost = true;
      return;
    }
    if ((uint32_t(o) & (diskbuffer - 1)) == 0 && o > 0) {
      // Dropped at the disk buffer's edge: the line reads on without it.
      if (s->lead == s->len) s->gap = true;
      if (s->len > 0) tell(s, sink, eventtold, toldlf, s->edat);
      return;
    }
    tell(s, sink, eventtold, toldlf, s->edat);
    take(s, b, o, sink);
    return;
  }
  s->skip = 0;
  if (b == zbyte) {
    if (s->len > 0 || s->wait != waitnone) endpiece(s, endz, sink);
    s->ended = true;
    return;
  }
  if (b == crbyte) {
    endpiece(s, endcr, sink);
    s->skip = 2;
    s->linestart = true;
    s->crseen = true;
    s->crbefore = s->crat;
    s->crat = o;
    return;
  }
  take(s, b, o, sink);
}

}  // namespace

void boardstart(board_struct* s) {
  memset(s, 0, sizeof *s);
  s->skip = 1;  // the first read passes over an LF too
  s->linestart = true;
  s->crat = s->crbefore = -1;
  s->line = 1;
}

void boardbytes(board_struct* s, const unsigned char* p, size_t n, const boardsink_struct* sink) {
  for (size_t i = 0; i < n; i++) {
    const unsigned char b = p[i];
    step(s, b, s->off++, sink);
    // The editor's lines, for a sink's events: CR LF ends one, and so do a
    // CR and an LF alone.
    if (sink != nullptr && (b == crbyte || b == lfbyte)) {
      if (b == crbyte || !s->aftercr) s->line++;
      s->edat = s->off;
    }
    s->aftercr = b == crbyte;
  }
}

void boardend(board_struct* s, const boardsink_struct* sink) {
  if (s->ended)
    zlineend(s, sink);
  else if (s->len > 0 || s->wait != waitnone)
    endpiece(s, endeof, sink);
}

void boardaftercr(board_struct* s, fileoff cr, fileoff crbefore, bool infile, uint8_t cont, bool whole) {
  s->off = cr + 1;
  s->skip = 2;
  s->linestart = true;
  s->lost = s->gap = s->bar = false;
  s->len = s->text = s->lead = 0;
  s->infile = infile;
  s->cont = cont;
  s->whole = whole;
  s->longbefore = !whole;
  s->linelen = 0;
  s->crat = cr;
  s->crbefore = crbefore;
  s->wait = waitnone;
  s->crseen = true;
}

namespace {

struct found_struct {
  fileoff want;
  bool found;
};

void foundbar(void* ctx, int what, uint8_t, fileoff at, fileoff) {
  found_struct* f = static_cast<found_struct*>(ctx);
  if (what == eventbar && at == f->want) f->found = true;
}

}  // namespace

// The line before is looked at by itself: as a file's first line, or a
// continuation line, whole and of fewer than 120 bytes. Where only the LF
// of a CR stands around it and no ^Z in it, a line ends at its CR and
// begins after it and its LF, and no edge of the board's disk buffer
// tells: the account is plain. Anywhere else the board's reader itself
// reads the window, from the CR before the line before (or the file's
// start), as if the line before that were a file's, as far as it takes.
int storecheck(const unsigned char* w, size_t n, fileoff woff, size_t p, bool atend) {
  if (p >= n) return storemore;
  if (p < size_t(barat)) return woff + fileoff(p) < barat ? 0 : storemore;
  const size_t s = p - barat;
  if (!barcolspaces(w + s)) return 0;
  // The CR that ends the line before, and the one before that line: no line
  // the rule takes begins further back.
  const size_t lo = p > size_t(storeback) ? p - size_t(storeback) : 0;
  const bool filestart = lo == 0 && woff == 0;  // w reaches the listing's first byte
  const unsigned char* cr = lastcr(w + lo, s - lo);
  if (cr == nullptr) return filestart || lo > 0 ? 0 : storemore;  // the first line, or one of 120 bytes and more before
  const size_t e = size_t(cr - w);
  const unsigned char* c = lastcr(w + lo, e - lo);
  if (c == nullptr && !filestart) return lo > 0 ? 0 : storemore;
  const size_t from = c != nullptr ? size_t(c - w) + 1 : 0;
  size_t start = from;
  if (start < e && w[start] == lfbyte) start++;
  const size_t len = e - start;
  if ((s == e + 1 || (s == e + 2 && w[e + 1] == lfbyte)) && memchr(w + start, lfbyte, len) == nullptr &&
      memchr(w + start, zbyte, len) == nullptr) {
    if (len >= size_t(piecemax) || piecekindof(w + start, len) == textkind) return 0;
    // The first byte after the bar's line's leading spaces, in its piece.
    const size_t lim = s + piecemax;
    size_t k = p + 1;
    while (k < n && k < lim && w[k] == ' ') k++;
    if (k == lim) return 1;
    if (k == n) return atend ? 1 : storemore;
    if (w[k] != lfbyte) return w[k] != barbyte ? 1 : 0;
  }
  board_struct r;
  boardstart(&r);
  r.infile = true;
  if (c != nullptr) boardaftercr(&r, woff + fileoff(from) - 1, offnone, true, 0, true);
  const size_t to = n - p > size_t(storeahead) ? p + 1 + storeahead : n;
  found_struct f = {woff + fileoff(p), false};
  const boardsink_struct sink = {foundbar, &f};
  boardbytes(&r, w + from, to - from, &sink);
  if (!f.found && r.wait == waitbar && r.at == f.want) {
    if (to == n && !atend) return storemore;
    boardend(&r, &sink);
  }
  return f.found ? 1 : 0;
}
