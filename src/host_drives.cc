// The drive map of the POSIX and Windows hosts, and its explanations.
#include "host_drives.h"

#include <algorithm>

dosboxmap_struct drivemap;
bool drivemapset = false;
char drivemapconf[hostpathmax];

void explaintwins(const char* dospath, const char* list) {
  explain(dospath, " is more than one file here, names that differ only in case: ", list,
          "; DOS would open one of them.");
  explain("keep one of those names and rename the others, so that the board and kez open the same file.");
}

void explainwhere(const char* dospath) {
  // A relative path's stage tells where it was looked for, and what mends it.
  if (!startsdrive(dospath) && !isseparator(dospath[0])) return;
  const char d = startsdrive(dospath) ? asciiupper(dospath[0]) : '\0';
  const char* root = d != '\0' ? drivevariableshown(d) : nullptr;
  if (root != nullptr)
    explain("check the name, and that KEZ_DRIVE_", letter(d), " (", root, ") is the directory that holds drive ",
            letter(d), ":.");
  else if (d != '\0' && drivemapset)
    explain("check the name, and that ", drivemapconf, " mounts the directory that holds drive ", letter(d), ":.");
  else
    explain(nativehint);
}

bool explainunmounted(const char* dospath) {
  if (!drivemapset || !startsdrive(dospath)) return false;
  const char d = asciiupper(dospath[0]);
  if (drivevariableshown(d) != nullptr) return false;
  const dosboxdrive_struct& drive = drivemap.drive[d - 'A'];
  if (drive.kind == drivedir || drive.kind == drivereadonly) return false;
  // The line that left the drive without a mapping, and what to set instead.
  static char text[dosboxexplainmax];
  if (dosboxexplain(&drivemap, d - 'A', drivemapconf, text, sizeof text) > 0) {
    explain(text);
  } else if (drive.kind == drivenone) {
    explain(dospath, " is on drive ", letter(d), ":, which ", drivemapconf,
            " does not mount: a mount of a directory that does not exist, or one commented out, mounts nothing.");
    explain("mend the mount line of ", letter(d), ": in its [autoexec] section, or set KEZ_DRIVE_", letter(d), ".");
  } else {
    explain(dospath, " is on drive ", letter(d), ":, which ", drivemapconf,
            " mounts from a disk image or a file, or in a line kez cannot read (Z: is DOSBox's own).");
    explain("mount a directory as ", letter(d), ": in a plain mount line, or set KEZ_DRIVE_", letter(d), ".");
  }
  return true;
}

bool readonlymount(char letter) {
  return drivemapset && drivevariableshown(letter) == nullptr &&
         drivemap.drive[asciiupper(letter) - 'A'].kind == drivereadonly;
}

bool confrefused(const char* reason) {
  explain("the DOSBox configuration KEZ_DOSBOX_CONF names, ", drivemapconf, ", cannot be read: ", reason, ".");
  explain("set KEZ_DOSBOX_CONF to the file DOSBox runs the board with (dosbox -conf FILE), or unset it.");
  return false;
}

namespace {

// The directories kept: their digests, and the digests of their names that
// have a twin, a few a directory; many is a directory with more, or one too
// large to read whole, whose every name is checked. The one used least
// lately gives its place to the next: a board's own directories, on the
// way to every list and listing, stay kept however many others come.
constexpr int twindirsmax = 64, twinsmax = 8;
struct twindir_struct {
  uint64_t dir;
  uint64_t used;  // when it was last looked for
  int count;
  bool many;
  uint64_t twins[twinsmax];
};
twindir_struct twindirs[twindirsmax];
int twindircount = 0;
uint64_t twinclock = 0;

}  // namespace

uint64_t twinread[twinreadmax];

int twinsof(uint64_t dir) {
  for (int k = 0; k < twindircount; k++) {
    if (twindirs[k].dir != dir) continue;
    twindirs[k].used = ++twinclock;
    return k;
  }
  return -1;
}

int keeptwins(uint64_t dir, uint64_t* names, size_t n) {
  int k = twinsof(dir);  // a directory read again keeps its place
  if (k < 0) {
    k = twindircount < twindirsmax ? twindircount++ : 0;
    for (int i = 1; twindircount == twindirsmax && i < twindirsmax; i++)
      if (twindirs[i].used < twindirs[k].used) k = i;
  }
  twindir_struct* t = &twindirs[k];
  *t = {dir, ++twinclock, 0, n >= twinreadmax, {}};
  std::sort(names, names + n);
  for (size_t i = 1; i < n; i++) {
    if (names[i] != names[i - 1] || (t->count > 0 && t->twins[t->count - 1] == names[i])) continue;
    if (t->count == twinsmax) {
      t->many = true;
      break;
    }
    t->twins[t->count++] = names[i];
  }
  return k;
}

bool hastwin(int k, uint64_t name) {
  const twindir_struct& t = twindirs[k];
  if (t.many) return true;
  for (int i = 0; i < t.count; i++)
    if (t.twins[i] == name) return true;
  return false;
}
