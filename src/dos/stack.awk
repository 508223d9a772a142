# The stack kez.exe needs, from the compiler's own figures: each function's
# frame as -fstack-usage gives it (the .su file beside each object), the
# calls between them from the linked program's code, and the deepest chain
# of calls from _start. It must leave at least the margin the link names
# (stackmargin in dos.ld) below the stack the link gives (stackmax), for
# what runs on kez.exe's stack without being its code: the hardware's
# interrupts, the BIOS, DOS itself and its critical-error handler, network
# redirectors and other resident programs. Fails the build when it does not.
#
#   awk -v objdump=OBJDUMP -v nm=NM -v elf=kez [-v report=FILE] -f stack.awk OBJECT.o...
#
# prints the deepest chain and the room beyond it (into FILE too).
#
# GCC's figures include the return address and the arguments pushed for the
# calls a function makes; Clang's include neither, so 4 bytes of return
# address are added to each of its frames, and the most bytes its code
# holds pushed at once past its prologue: each push counts until a pop or
# an "add ...,%esp" takes it back, read in the order the code is laid out,
# where a branch can only make the count higher than any path holds, never
# lower (a count that an epilogue would take below nothing stops at
# nothing). An indirect call may reach any function no direct
# call reaches: the deepest of those counts. The start-up code and the
# interrupt handlers of the runtime are written in assembly, with no
# figure: they push nothing kez.exe's own calls do not already count.
BEGIN {
  # Given the objects, the figures are the .su files beside them.
  for (i = 1; i < ARGC; i++) sub(/\.o(bj)?$/, ".su", ARGV[i])
  asmnames = "_start dataseg int23 int24 nomemory"
  n = split(asmnames, a, " ")
  for (i = 1; i <= n; i++) isasm[a[i]] = 1
  failed = 0
}

# name	bytes	kind, after "file:line:column:" from GCC, which gives the name
# as C++ reads it, or "file:line:" from Clang, which gives the symbol.
FNR == 1 { sufiles++ }
{
  tab = index($0, "\t")
  if (tab == 0) next
  where = substr($0, 1, tab - 1)
  rest = substr($0, tab + 1)
  split(rest, f, "\t")
  bytes = f[1] + 0
  kind = f[2]
  name = where
  sub(/^[^:]*:[0-9]+:([0-9]+:)?/, "", name)
  if (kind !~ /^static/ && kind !~ /bounded/) {
    printf "kez.exe: %s has a frame the compiler cannot bound (%s)\n", name, kind
    failed = 1
  }
  if (where ~ /^[^:]*:[0-9]+:[0-9]+:/) {
    key = basename(name)
    # GCC gives some names only in part (a variadic one as ")", a clone as
    # "0(...)"): the source line has the name, from the column given. What
    # it has none for there is a file's static initializer.
    if (key !~ /^[A-Za-z_]/ || key ~ /^(constprop|isra|part|cold)$/) key = sourcename(where)
    if (key == "") key = "_GLOBAL__sub_I_"
    # Two functions of one name (in two files): the larger frame, which
    # can only count high.
    if (!(key in gccframe) || bytes > gccframe[key]) gccframe[key] = bytes
  } else {
    symframe[name] = bytes + 4
  }
}

# The name at file:line:column of a source file.
function sourcename(where,    p, file, line, col, k, text, s) {
  n = split(where, p, ":")
  file = p[1]; line = p[2] + 0; col = p[3] + 0
  for (k = 0; k < line && (getline text < file) > 0; k++) {
  }
  close(file)
  s = substr(text, col)
  sub(/[^A-Za-z0-9_].*$/, "", s)
  return s
}

# "char* putnumber(char*, int64_t)" and "{anonymous}::seek(...)": the name
# alone, without its return type, its namespace or its arguments.
function basename(s,    p, depth, i, c) {
  gsub(/\(anonymous namespace\)::|\{anonymous\}::/, "", s)
  p = index(s, "(")
  s = substr(s, 1, p - 1)
  depth = 0
  for (i = length(s); i > 0; i--) {
    c = substr(s, i, 1)
    if (c == ">") depth++
    else if (c == "<") depth--
    else if (depth == 0 && (c == " " || c == "*" || c == "&")) break
  }
  s = substr(s, i + 1)
  sub(/^.*::/, "", s)
  return s
}

# The frame of a symbol of the program: Clang's by its name, GCC's by the
# name demangled.
function frame(sym,    d, cmd) {
  if (sym in symframe) return symframe[sym] + maxpushed[sym] + mostpushed[sym]
  if (sym in isasm) return 0
  if (!(sym in demangled)) {
    cmd = "c++filt '" sym "'"
    cmd | getline d
    close(cmd)
    demangled[sym] = index(d, "(") > 0 ? basename(d) : d
    if (sym ~ /^_GLOBAL__sub_I_/) demangled[sym] = "_GLOBAL__sub_I_"
  }
  d = demangled[sym]
  if (d in gccframe) return gccframe[d]
  printf "kez.exe: no stack figure for %s\n", sym
  failed = 1
  return 0
}

# The deepest chain from sym, in bytes, its path in chain[sym].
function deepest(sym,    best, bestpath, k, callee, d) {
  if (sym in depth) return depth[sym]
  if (sym in visiting) {
    printf "kez.exe: %s calls itself: no stack figure bounds it\n", sym
    failed = 1
    return 0
  }
  visiting[sym] = 1
  best = 0
  bestpath = ""
  for (k = 1; k <= ncalls[sym]; k++) {
    callee = calls[sym, k]
    if (callee == "*") {
      d = deepestroot()
      if (d > best) { best = d; bestpath = " > (indirect) " rootpath }
      continue
    }
    d = deepest(callee)
    if (d > best) { best = d; bestpath = " > " chain[callee] }
  }
  delete visiting[sym]
  depth[sym] = frame(sym) + best
  chain[sym] = sym bestpath
  return depth[sym]
}

# The deepest of the functions no direct call reaches: what an indirect
# call may reach.
function deepestroot(    s, d, best) {
  if (rootdone) return rootdepth
  rootdone = 1
  best = 0
  for (s in isfunction) {
    if (s in called || s in isasm) continue
    d = deepest(s)
    if (d > best) { best = d; rootpath = chain[s] }
  }
  rootdepth = best
  return best
}

END {
  if (sufiles == 0) { print "kez.exe: no -fstack-usage figures"; exit 1 }
  # The code's functions by address: the data segment's symbols share the
  # addresses (both segments start at 0), so a target's name as objdump
  # gives it may be a variable's.
  cmd = objdump " -d -Mi8086 " elf
  fn = ""
  nout = 0
  while ((cmd | getline line) > 0) {
    if (line ~ /^[0-9a-f]+ <[^>]+>:$/) {
      fn = line
      sub(/^[0-9a-f]+ </, "", fn)
      sub(/>:$/, "", fn)
      at = line
      sub(/ .*/, "", at)
      isfunction[fn] = 1
      startof[hex(at)] = fn
      pushed = 0
      prologue = 1
      continue
    }
    if (fn == "") continue
    # The bytes pushed: objdump's third field is the instruction (a line
    # with two holds the rest of a long one's bytes).
    if (split(line, field, "\t") >= 3) {
      ins = field[3]
      # The prologue, which the figure counts: the registers saved, the
      # frame pointer, the frame; a frame aligned past 4 bytes may lose
      # up to the difference.
      if (prologue && ins ~ /^and +\$0xfffffff[0-9a-f],%esp$/) {
        v = ins; sub(/^and +\$0xfffffff/, "", v); sub(/,.*/, "", v)
        maxpushed[fn] += 16 - hex(v) - 4
        continue
      }
      if (prologue && (ins ~ /^push[lw]? +%e?(bp|bx|si|di)$/ || ins ~ /^sub +\$0x[0-9a-f]+,%esp$/ ||
                       ins ~ /^mov +%esp,%ebp$/)) continue
      prologue = 0
      width = ins ~ /^(push|pop)w/ || ins ~ /^(push|pop) +%(ax|bx|cx|dx|si|di|bp|[c-gs]s)$/ ? 2 : 4
      if (ins ~ /^push/) pushed += width
      else if (ins ~ /^pop/) pushed -= width
      else if (match(ins, /^add +\$0x[0-9a-f]+,%esp$/)) { v = ins; sub(/^add +\$0x/, "", v); sub(/,.*/, "", v); pushed -= hex(v) }
      else if (match(ins, /^sub +\$0x[0-9a-f]+,%esp$/)) { v = ins; sub(/^sub +\$0x/, "", v); sub(/,.*/, "", v); pushed += hex(v) }
      if (pushed < 0) pushed = 0
      if (pushed > mostpushed[fn]) mostpushed[fn] = pushed
    }
    # A call, or a jump to another function's start (a tail call).
    if (line ~ /\t(call|jmp|j[a-z]+)[lw]? +\*/) {
      if (line ~ /\tcall/) calls[fn, ++ncalls[fn]] = "*"
      continue
    }
    if (match(line, /\t(call|jmp|j[a-z]+)[lw]? +[0-9a-f]+ </)) {
      t = substr(line, RSTART, RLENGTH)
      sub(/^\t[a-z]+ +/, "", t)
      sub(/ <$/, "", t)
      outfn[++nout] = fn
      outto[nout] = hex(t)
      outcall[nout] = line ~ /\tcall/
    }
  }
  close(cmd)
  for (k = 1; k <= nout; k++) {
    if (!(outto[k] in startof)) {
      if (outcall[k]) { printf "kez.exe: a call from %s to no function\n", outfn[k]; failed = 1 }
      continue
    }
    t = startof[outto[k]]
    if (t == outfn[k]) continue
    calls[outfn[k], ++ncalls[outfn[k]]] = t
    called[t] = 1
  }
  if (!("_start" in isfunction)) { print "kez.exe: no _start in " elf; exit 1 }
  need = deepest("_start")
  cmd = nm " " elf
  while ((cmd | getline line) > 0) {
    split(line, w, " ")
    if (w[3] == "stackmax") stackmax = hex(w[1])
    if (w[3] == "stackmargin") margin = hex(w[1])
  }
  close(cmd)
  if (stackmax == "" || margin == "") { print "kez.exe: no stackmax or stackmargin in " elf; exit 1 }
  n = split(chain["_start"], p, " > ")
  names = plain(p[1])
  for (k = 2; k <= n; k++) names = names " > " plain(p[k])
  out[1] = sprintf("kez.exe: the deepest chain takes %d bytes of stack: %s", need, names)
  out[2] = sprintf("kez.exe: the stack holds at least %d bytes: %d beyond the deepest chain, at least %d wanted", stackmax,
                   stackmax - need, margin)
  if (stackmax - need < margin) {
    out[3] = sprintf("kez.exe: the stack leaves %d bytes beyond the deepest chain, less than the %d it must",
                     stackmax - need, margin)
    failed = 1
  }
  for (k = 1; k in out; k++) {
    print out[k]
    if (report != "") print out[k] > report
  }
  exit failed
}

# A symbol as the source names it.
function plain(sym,    cmd, d) {
  cmd = "c++filt '" sym "'"
  cmd | getline d
  close(cmd)
  return index(d, "(") > 0 ? basename(d) : d
}

function hex(s,    v, i) {
  v = 0
  s = tolower(s)
  for (i = 1; i <= length(s); i++) v = v * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1
  return v
}
