// The drive map of the POSIX and Windows hosts, and its explanations.
#include "host_drives.h"

dosboxmap_struct drivemap;
bool drivemapset = false;
char drivemapconf[hostpathmax];

bool startsdrive(const char* p) {
  return ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':';
}

bool isseparator(char c) { return c == '\\' || c == '/'; }

char asciiupper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
char asciilower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool sameignoringcase(const char* a, const char* b) {
  for (; *a && *b; a++, b++)
    if (asciilower(*a) != asciilower(*b)) return false;
  return *a == *b;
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
