// kez /p<pcboard.dat> /c<conference> [/a] [/n] [/u] [/l]
//
// Follows the board's main configuration file to the conference-names file
// (or on a 15.x board the binary one beside it), that to the conference's
// directory list, and repairs every listing the list names. main owns all
// the run's data; each stage fills what it is given.
#include "kez.h"

int main(int argc, char** argv) {
  char pcbdat[pathmax] = "";  // left empty, it opens nothing and fails as code 1
  char cnames[pathmax];
  char dirlst[pathmax];
  int32_t cnfnum = 0;
  int opts = 0;
  static dir_list_struct list[listmax];
  upload_struct uploads;  // /u: the conference's upload listings
  static tally_struct tally;

  hoststart();
  argv = hostargs(argc, argv);
  readhelp(argc, argv);  // asked for the usage or the version: the screen stays as it is
  hostclearconsole();
  banner();

  // Cut short, the command line could name another file or conference.
  if (!hostcmdlinewhole()) end(exitrefused, "a command line DOS may have cut: 126 characters or more");
  readcmdline(argc, argv, pcbdat, &cnfnum, &opts);
  readdrives();
  readpcbdat(pcbdat, cnames);
  if (opts & optall) {  // every conference: a /c beside /a has no say
    fixallcnf(cnames, list, opts, &tally);
  } else {
    upload_struct* up = (opts & optupload) != 0 ? &uploads : nullptr;
    readcnames(cnames, cnfnum, dirlst, up);
    fixpcbdir(dirlst, up, list, opts, &tally);
  }
  endrun(opts, &tally);
}
