// The drive map of a DOSBox configuration, as DOSBox 0.74-3 builds it.
// The expected maps follow DOSBox 0.74-3's source (src/misc/setup.cpp for
// the sections, src/shell/ for the batch file, src/dos/dos_programs.cpp
// for MOUNT and IMGMOUNT, src/dos/dos_mscdex.cpp for the CD-ROM drives);
// tests/dosboxconf.sh runs the forms that Linux's DOSBox can show through
// DOSBox itself.
#include "dosbox.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "testutil.h"

using std::string;

namespace {

// A path that names nothing is "missing", a file "file", anything else a
// directory; only a directory named "withmount" holds a MOUNT.COM, and one
// named "withsetup" a SETUP.BAT.
int fakeprobe(const char* path) {
  if (strstr(path, "missing") != nullptr) return pathmissing;
  return strstr(path, "file") != nullptr ? pathother : pathdir;
}
bool fakehasfile(const char* dir, const char* name) {
  string n = name;
  std::transform(n.begin(), n.end(), n.begin(), ::toupper);
  return (strstr(dir, "withmount") != nullptr && n == "MOUNT.COM") || (strstr(dir, "withsetup") != nullptr && n == "SETUP.BAT");
}

const char* whyname(int why) {
  switch (why) {
    case whyz: return "z";
    case whyimage: return "image";
    case whyrelative: return "relative";
    case whyif: return "if";
    case whylabel: return "label";
    case whygoto: return "goto";
    case whycall: return "call";
    case whyfor: return "for";
    case whychoice: return "choice";
    case whyboot: return "boot";
    case whycommand: return "command";
    case whyvariable: return "variable";
    case whylookup: return "lookup";
    case whycdrom: return "cdrom";
    case whylong: return "long";
    default: return "?";
  }
}

// The map a whole configuration gives, with "[autoexec]\n" before it (the
// lines counted from the first after it):
// "C=/a" a directory, "D=ro /cd" a CD-ROM drive, "E none(image, 3)" no
// mapping, "F refused(goto, 5, since 4)" refused.
string drivemap(const string& autoexec, bool windows = false, const char* home = "/home/sysop") {
  string conf = "[autoexec]\n" + autoexec;
  static dosboxmap_struct map;
  dosboxbegin(&map);
  const dosboxhost_struct host = {home, windows, fakeprobe, fakehasfile};
  dosboxfeed(&map, conf.data(), conf.size(), &host);
  dosboxend(&map, &host);
  string out, free;
  for (int d = 0; d < dosboxdrives; d++) {
    const dosboxdrive_struct& e = map.drive[d];
    if (e.kind == drivenone || d == 'Z' - 'A') continue;
    if (e.kind == driverefused && e.since > 0 && e.since == e.line) {
      // A free drive that a batch file may mount: "free(call, 3)" once, for all.
      free = string(" free(") + whyname(e.why) + ", " + std::to_string(e.line - 1) + ")";
      continue;
    }
    out += out.empty() ? "" : " ";
    out += char('A' + d);
    if (e.kind == drivedir || e.kind == drivereadonly) {
      out += string(e.kind == drivereadonly ? "=ro " : "=") + e.root;
    } else {
      out += string(e.kind == drivenomap ? " none(" : " refused(") + whyname(e.why);
      if (e.line > 0) out += ", " + std::to_string(e.line - 1);
      if (e.since > 0) out += ", since " + std::to_string(e.since - 1);
      out += ")";
    }
  }
  out += free;
  const dosboxdrive_struct& z = map.drive['Z' - 'A'];
  if (z.kind != drivenomap || z.why != whyz) out += " Z: changed";
  return out;
}

struct case_struct {
  const char* autoexec;
  const char* map;
};

void check(const case_struct* cases, size_t n, bool windows) {
  for (size_t k = 0; k < n; k++) EXPECT_EQ(drivemap(cases[k].autoexec, windows), cases[k].map) << cases[k].autoexec;
}

}  // namespace

// The forms that agreed with DOSBox before, and MOUNT's own documentation.
TEST(DosboxTest, MountForms) {
  const case_struct cases[] = {
      {"mount c /srv/bbs/c\n", "C=/srv/bbs/c"},
      {"MOUNT C /srv/bbs/c\n", "C=/srv/bbs/c"},
      {"Mount c: /srv/bbs/c\n", "C=/srv/bbs/c"},
      {"@mount c /x\n", "C=/x"},
      {" \t@  mount d /x  \r\n", "D=/x"},
      {"mount c \"/srv/my bbs/c\"\n", "C=/srv/my bbs/c"},
      {"mount c \"/x\n", "C=/x"},  // a quote left open runs to the end
      {"z:\\mount.com c /x\n", "C=/x"},
      {"z:mount c /x\n", "C=/x"},
      {"mount d /media/cdrom -t cdrom -label mdk51d1\n", "D=ro /media/cdrom"},
      {"mount -t cdrom d /cd\n", "D=ro /cd"},
      {"mount d /cd -t cdrom -usecd 0 -ioctl\n", "D=ro /cd"},
      {"mount a /media/floppy -t floppy\n", "A=/media/floppy"},
      {"mount c /home/user/dosgames -freesize 1023\n", "C=/home/user/dosgames"},
      {"mount c /x -t dir -freesize 1024\n", "C=/x"},
      {"mount c /x -size 512,127,16513,1700 -label \"MY BBS\"\n", "C=/x"},
      {"mount c ~/dosprogs\n", "C=/home/sysop/dosprogs"},
      {"mount c ~\n", "C=/home/sysop"},
      {"mount\nmount c\nmount cd /x\nmount c \"\"\n", ""},  // the list of drives, then the usage text
      {"rem mount c /x\necho mount c /x\nmounted c /x\nc:\n", ""},
      {"mount c /a\nmount c /b\n", "C=/a"},  // DOSBox refuses the second
      {"mount c /a\nmount -u c\nmount c /b\n", "C=/b"},
      {"mount c /missing\nmount c /b\n", "C=/b"},  // the first mounted nothing
      {"mount c /a.file\nmount c /b\n", "C=/b"},   // nor does a file
      {"imgmount d /cd.iso -t iso\nmount d /b\n", "D none(image, 1)"},
      {"mount d /b\nimgmount d /cd.iso -t iso\n", "D=/b"},
      {"imgmount -u d\nIMGMOUNT 2 /img/hdd.img -size 512,63,16,142 -fs none\n", ""},
      {"mount z /a\nmount -u z\nmount z /b\n", ""},  // Z: is DOSBox's own
  };
  check(cases, sizeof cases / sizeof cases[0], false);
}

// What MOUNT takes out of its words before the drive and the path, and
// what it leaves: only -t, -freesize and -size with their values.
TEST(DosboxTest, MountOptions) {
  const case_struct cases[] = {
      {"mount -label BBS c /a\nmount c /b\n", "C=/b"},  // "-label" is the drive word: the usage text
      {"mount -ro c /a\nmount -pr c /a\n", ""},
      {"mount c /a -ro\n", "C=/a"},  // a third word, left alone: no -ro in 0.74-3
      {"mount c /a /b\n", "C=/a"},
      {"mount c /a -freesize\n", "C=/a"},  // no value: a word like another
      {"mount c /a -t cdrom -t dir\n", "C=ro /a"},  // the first -t
      {"mount c /a -t\n", "C=/a"},
      {"mount c /x -t iso\nmount c /x -t CDROM\nmount c /over -t overlay\n", ""},  // the type in lower case only
      {"mount c /a\nmount c /over -t overlay\n", "C=/a"},
      {"mount c /a -t iso\nmount -u c\nmount c /b\n", "C=/b"},
      {"mount -x c /x\n", ""},
      {"mount c /a -cd\n", ""},  // the list of CD-ROM drives
      {"mount c /a\nmount -u c:\\\nmount c /b\n", "C=/b"},
      {"mount c /a\nmount -u 2\nmount c /b\n", "C=/b"},  // "0" to "3" are A: to D:
      {"mount a /a\nmount -u 0\nmount e /e\nmount -u 4\n", "E=/e"},
      {"mount c /a\nmount -U C\nmount d /d\nmount d -u\n", "D=/d"},  // "-u" last has no value: a path
      {"mount c /a\nmount -u c d\n", ""},
      {"mount/u c\n", ""},  // "mount/u" is not MOUNT: "/u c" follows the name, as -u
      {"mount\tc /x\n", ""},
  };
  check(cases, sizeof cases / sizeof cases[0], false);
  // "mount/u c" is the name "mount" and the arguments "/u c": no -u among them.
  EXPECT_EQ(drivemap("mount c /a\nmount/u c\n"), "C=/a");
}

// The shell around MOUNT: comments, redirections, CALL and LOADHIGH, SET
// and %VARIABLES%, EXIT and the line's own cut at 126 bytes.
TEST(DosboxTest, TheShell) {
  const string pad(30, ' ');
  const struct {
    string autoexec;
    const char* map;
  } cases[] = {
      {"rem mount c /a\n:: mount d /b\n# mount e /e\n%mount f /f\n", ""},
      {"mount c /a > nul\n@mount d /d >nul\nmount e /e>>log.txt\nmount f /f | more\n", "C=/a D=/d E=/e F=/f"},
      {"mount c \"/a>b\"\n", "C=/a>b"},
      {"lh mount c /a\nloadhigh mount d /d\ncall mount e /e\nLH /? mount f /f\n", "C=/a D=/d E=/e"},
      {"set BBS=/srv/bbs\nmount c %BBS%/c\nmount d %bbs%\n", "C=/srv/bbs/c D=/srv/bbs"},
      {"set A=/a\nset B=%A%/b\nmount c %B%\n", "C=/a/b"},
      {"set A=/a\nset A=\nmount c /x%A%\n", "C refused(variable, 3)"},
      {"mount c %BBS%\nmount d /d\n", "C refused(variable, 1) D=/d"},
      {"mount c /a%%b\n", "C=/a%b"},
      {"mount c /a%\n", "C=/a"},  // a single % is dropped
      {"mount c /a%1\n", "C=/a"},
      {"mount c /a\nexit\nmount d /d\n", "C=/a"},
      {"mount c /a\nexit /?\nmount d /d\n", "C=/a D=/d"},
      {"mount c /a\nboot\nmount d /d\n", "C=/a D refused(boot, 3, since 2)"},
      {"config -securemode\nmount c /a\nimgmount d /d.iso\nmount -u z\n", ""},
      {"mount c /a\nconfig -securemode\nmount -u c\nboot\nmount d /d\n", "C=/a"},
      {"config -wc /tmp/x.conf -securemode\nmount c /a\n", "C=/a"},
      // 126 bytes of command tail: the words cut there, unless they run over 100 bytes.
      {"mount c /a\nmount" + pad + pad + pad + pad + pad + "-u c\n", "C=/a"},
      {"mount c " + string(90, 'a') + "\n", "C refused(relative, 1)"},
  };
  for (const auto& c : cases) EXPECT_EQ(drivemap(c.autoexec), c.map) << c.autoexec;
  // Blanks pad the path past the PSP's 126 bytes: the path is cut, here to nothing.
  EXPECT_EQ(drivemap("mount c" + string(125, ' ') + "/a\n"), "");
  EXPECT_EQ(drivemap("mount c" + string(120, ' ') + "/abcdef\n"), "C=/abc");
  EXPECT_EQ(drivemap("mount c" + string(100, ' ') + "/" + string(30, 'p') + "\n"), "C=/" + string(23, 'p'));
  // Words over 100 bytes: the whole line.
  const string longpath = "/" + string(129, 'p');
  EXPECT_EQ(drivemap("mount c " + longpath + "\n"), "C=" + longpath);
}

// Where DOSBox's result depends on what kez cannot know: the drives such
// lines may change are refused, the others keep their mapping.
TEST(DosboxTest, WhatKezCannotKnow) {
  const case_struct cases[] = {
      {"mount c /a\ngoto end\nmount d /d\n:end\nmount e /e\n", "C=/a D refused(goto, 3, since 2) E refused(goto, 5, since 2)"},
      {"mount c /a\n:again\nmount d /d\n", "C=/a D refused(label, 3, since 2)"},
      {"if exist c:\\bbs.flg mount c /a\nmount c /b\nmount d /d\n", "C refused(if, 1) D=/d"},
      {"if errorlevel 1 mount d /d\nmount e /e\n", "D refused(if, 1) E=/e"},
      {"if a==a mount c /a\nif a==b mount d /d\nif not a==b mount e /e\n", "C=/a E=/e"},
      {"set X=1\nif %X%==1 mount c /a\nif %Y%==1 mount d /d\n", "C=/a D refused(if, 3)"},
      {"if exist x exit\nmount c /a\n", "C refused(if, 2, since 1)"},
      {"mount c /a\ncall c:\\setup.bat\nmount d /d\n", "C=/a free(call, 2)"},
      {"mount c /a\ncall setup.bat\nsetup\nmount d /d\n", "C=/a D=/d"},  // not on Z:: nothing runs
      {"mount c /withsetup\nc:\nsetup\nmount d /d\n", "C=/withsetup free(call, 3)"},
      {"mount c /a\nc:\nsetup\nmount d /d\n", "C=/a D=/d"},
      {"mount c /a\nc:\\pcb\\board.exe\nmount d /d\n", "C=/a D=/d"},  // a program mounts nothing
      {"for %%d in (c d) do mount %%d /x\nmount e /e\n", "E refused(for, 2, since 1)"},
      {"choice /c:yn\nmount e /e\n", "E refused(choice, 2, since 1)"},
      {"mount c bbs\nmount d /d\n", "C refused(relative, 1) D=/d"},
      {"mount c .\nmount -u c\nmount c /a\n", "C=/a"},
      {"mount c /a\nmount c bbs\n", "C=/a"},
      {"mount c \"C:\\BBS\\DRIVE C\"\n", "C refused(relative, 1)"},
      {"mount c ~user/bbs\n", "C refused(relative, 1)"},
      // MOUNT from the root of C:, where DOSBox looks first.
      {"mount c /withmount\nc:\nmount d /d\n", "C=/withmount D refused(lookup, 3)"},
      {"mount c /plain\nc:\nmount d /d\nz:\nmount e /e\n", "C=/plain D=/d E=/e"},
      {"mount c /plain\nc:\ncd pcb\nmount d /d\n", "C=/plain D refused(lookup, 4) free(call, 4)"},
      {"set path=c:\\bin;z:\\\nmount d /d\n", "D=/d"},  // found in Z:\, the current directory, first
  };
  check(cases, sizeof cases / sizeof cases[0], false);
  EXPECT_EQ(drivemap("mount c ~/bbs\nmount d /d\n", false, nullptr), "C refused(relative, 1) D=/d");  // no HOME
}

// MSCDEX takes at most 7 drives, each next to the others.
TEST(DosboxTest, CdromDrives) {
  const case_struct cases[] = {
      {"mount d /d -t cdrom\nmount f /f -t cdrom\nmount e /e -t cdrom\nmount c /c -t cdrom\n", "C=ro /c D=ro /d E=ro /e"},
      {"mount d /1 -t cdrom\nmount e /2 -t cdrom\nmount f /3 -t cdrom\nmount g /4 -t cdrom\nmount h /5 -t cdrom\n"
       "mount i /6 -t cdrom\nmount j /7 -t cdrom\nmount k /8 -t cdrom\n",
       "D=ro /1 E=ro /2 F=ro /3 G=ro /4 H=ro /5 I=ro /6 J=ro /7"},
      {"mount d /d -t cdrom\nmount e /e -t cdrom\nmount f /f -t cdrom\nmount -u e\nmount -u f\nmount g /g -t cdrom\n",
       "D=ro /d E=ro /e"},  // E: in the middle stays; F: leaves, and G: is not next to E:
      {"mount c /c\nmount c /x -t cdrom\nmount e /e -t cdrom\nmount d /d -t cdrom\n", "C=/c D=ro /d"},  // C: held by MSCDEX
      {"mount d /missing -t cdrom\nmount f /f -t cdrom\n", "F=ro /f"},
      {"imgmount d /cd.iso -t iso\nmount f /f -t cdrom\n", "D none(image, 1) F refused(cdrom, 2)"},
  };
  check(cases, sizeof cases / sizeof cases[0], false);
}

// The configuration around [autoexec]: sections, comments, a NUL, and the
// size of DOSBox's AUTOEXEC.BAT.
TEST(DosboxTest, Sections) {
  struct {
    const char* conf;
    const char* map;
  } cases[] = {
      {"[sdl]\nmount c /b\n[autoexec]\nmount d /a\n[cpu]\nmount e /b\n", "D=/a"},
      {"[AutoExec]\r\nmount c /a\r\n", "C=/a"},
      {"  [autoexec] # the last section\n\t@MOUNT c: \"/my bbs\"  \n", "C=/my bbs"},
      {"[autoexec\nmount c /a\n", ""},
      {"mount c /a\n", ""},
      {"[autoexec]\nmount c /a\n[printer]\nmount d /d\n[debug]\nmount e /e\n[ipx]\nmount f /f\n", "C=/a D=/d E=/e"},
      {"[autoexec]\nmount c /a\n[ sdl]\nmount d /d\n[sdl]x\nmount e /e\n", "C=/a D=/d"},
      {"[autoexec]\nmount c /a\n[autoexec]\nmount d /d\n", "C=/a D=/d"},
      {"[autoexec]\nmount c /a\rx\n", "C=/ax"},  // a CR within the line: DOSBox's batch reader drops it
  };
  for (auto& c : cases) {
    static dosboxmap_struct map;
    dosboxbegin(&map);
    const dosboxhost_struct host = {"/home/sysop", false, fakeprobe, fakehasfile};
    dosboxfeed(&map, c.conf, strlen(c.conf), &host);
    dosboxend(&map, &host);
    string out;
    for (int d = 0; d < dosboxdrives - 1; d++)
      if (map.drive[d].kind == drivedir) out += (out.empty() ? "" : " ") + string(1, char('A' + d)) + "=" + map.drive[d].root;
    EXPECT_EQ(out, c.map) << c.conf;
  }
  // A NUL ends DOSBox's AUTOEXEC.BAT.
  EXPECT_EQ(drivemap("mount c /a\nmount d /d" + string(1, '\0') + "x\nmount e /e\n"), "C=/a D=/d");
  // Past DOSBox's AUTOEXEC.BAT, no drive is followed.
  string big;
  while (big.size() < dosboxautoexecmax) big += "rem " + string(60, 'x') + "\n";
  EXPECT_EQ(drivemap("mount c /a\n" + big).substr(0, 18), "A refused(long) B ");
  EXPECT_EQ(drivemap("mount c /a\n" + big.substr(0, dosboxautoexecmax - 12)), "C=/a");
}

// DOSBox's Windows build: its path forms, and no "~". No Windows DOSBox
// runs here; these follow the WIN32 parts of DOSBox 0.74-3's MOUNT.
TEST(DosboxTest, WindowsForms) {
  const case_struct cases[] = {
      {"mount c \"C:\\BBS\\DRIVE C\"\nmount d \\\\server\\bbs\n", "C=C:\\BBS\\DRIVE C D=\\\\server\\bbs"},
      {"mount c C:\\BBS\\\n", "C=C:\\BBS"},  // the trailing backslash goes
      {"mount c C:/bbs\n", "C=C:/bbs"},
      {"mount d d: -t cdrom\nmount e e:\\\n", "D=ro d:\\ E=e:\\"},
      {"mount c \\bbs\nmount d c:bbs\nmount e bbs\n", "C refused(relative, 1) D refused(relative, 2) E refused(relative, 3)"},
      {"mount c ~\\bbs\nmount d ~\n", "C refused(relative, 1) D refused(relative, 2)"},  // no "~" there
      {"mount c /srv/bbs\n", "C refused(relative, 1)"},
  };
  check(cases, sizeof cases / sizeof cases[0], true);
}

// What the sysop reads on standard error.
TEST(DosboxTest, Explanations) {
  static dosboxmap_struct map;
  dosboxbegin(&map);
  const dosboxhost_struct host = {nullptr, false, fakeprobe, fakehasfile};
  const char conf[] = "[autoexec]\nmount c bbs\nimgmount e /e.iso\ngoto x\nmount d /d\nmount f /f\n";
  dosboxfeed(&map, conf, sizeof conf - 1, &host);
  dosboxend(&map, &host);
  char out[dosboxexplainmax];
  ASSERT_GT(dosboxexplain(&map, 2, "/srv/bbs/dosbox.conf", out, sizeof out), 0u);
  EXPECT_EQ(string(out),
            "/srv/bbs/dosbox.conf, line 2: C: is mounted from a relative path, which DOSBox takes from the directory it was "
            "started in; set KEZ_DRIVE_C to the directory DOSBox mounts there");
  ASSERT_GT(dosboxexplain(&map, 3, "dosbox.conf", out, sizeof out), 0u);
  EXPECT_EQ(string(out),
            "dosbox.conf, line 5: D: is mounted past a GOTO on line 4, after which kez cannot tell which lines DOSBox "
            "runs; set KEZ_DRIVE_D to the directory DOSBox mounts there");
  ASSERT_GT(dosboxexplain(&map, 4, "dosbox.conf", out, sizeof out), 0u);
  EXPECT_EQ(string(out),
            "dosbox.conf, line 3: E: is mounted from a disk image (IMGMOUNT), which kez does not open; set KEZ_DRIVE_E to "
            "the directory DOSBox mounts there");
  EXPECT_EQ(dosboxexplain(&map, 6, "dosbox.conf", out, sizeof out), 0u);  // G: is not mounted at all
  EXPECT_STREQ(out, "");
  // A batch file may mount any drive still free.
  const char batch[] = "call c:\\setup.bat\n";
  dosboxfeed(&map, batch, sizeof batch - 1, &host);
  ASSERT_GT(dosboxexplain(&map, 6, "dosbox.conf", out, sizeof out), 0u);
  EXPECT_EQ(string(out),
            "dosbox.conf, line 7: G: may be mounted by a batch file, which kez does not follow; set KEZ_DRIVE_G to the "
            "directory DOSBox mounts there");
  dosboxend(&map, &host);
  ASSERT_GT(dosboxexplain(&map, 25, "dosbox.conf", out, sizeof out), 0u);
  EXPECT_EQ(string(out), "dosbox.conf: Z: is DOSBox's own drive");
}

// The file read in blocks: lines across the blocks' edges, one longer than
// the reader holds outside [autoexec], and a last line without its line feed.
class DosboxFileTest : public TempDirTest {};

TEST_F(DosboxFileTest, ReadWhole) {
  string conf = "[sdl]\r\n";
  while (conf.size() < 40000) conf += "# " + string(size_t(conf.size() % 97), 'x') + "\r\n";
  conf += "output=" + string(dosboxlinemax + 10, 'd') + "\r\n[autoexec]\r\nmount e /e\r\nmount c /c";
  writefile(path("dosbox.conf"), conf);
  hostfile f = hostopenread(path("dosbox.conf").c_str());
  ASSERT_NE(f, hostnofile);
  static dosboxmap_struct map;
  dosboxbegin(&map);
  const dosboxhost_struct host = {nullptr, false, fakeprobe, fakehasfile};
  EXPECT_TRUE(dosboxread(f, &map, &host));
  hostclose(f);
  EXPECT_EQ(map.drive[2].kind, drivedir);
  EXPECT_EQ(string(map.drive[2].root), "/c");
  EXPECT_EQ(map.drive[4].kind, drivedir);
  EXPECT_EQ(map.line, long(std::count(conf.begin(), conf.end(), '\n')) + 1);
  // A line of [autoexec] longer than DOSBox's AUTOEXEC.BAT holds.
  dosboxbegin(&map);
  string cut = "[autoexec]\nmount c /c\nrem " + string(dosboxlinemax + 10, 'x') + "\n";
  dosboxfeed(&map, cut.data(), cut.size(), &host);
  dosboxend(&map, &host);
  EXPECT_EQ(map.drive[2].kind, driverefused);
  EXPECT_EQ(map.drive[2].why, whylong);
}
