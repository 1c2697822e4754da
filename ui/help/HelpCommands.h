// The commands of the Help menu and the About box's links. Each hands a file, a program with its
// parameters, a web page or a mail address to the desktop and forgets it: a missing file or a
// desktop that cannot open it changes nothing in the program.
#pragma once

#include <QString>

// The folder of the running program, ending with '/', whatever the working directory is.
QString programFolder();

// 取扱説明書: the manual "kelvra.hlp" beside the program, opened with its viewer.
void openManual();
// JWordのインストール: the installer "jwv_for_QZ271864.exe" beside the program, started with
// the parameters "QZ271864 1".
void installJWord();
// ホームページ and the About box's page link: the maker's home page.
void openHomePage();
// 広告: the maker's advertisement page.
void openAdPage();
// The About box's author link: a mail to the author.
void mailAuthor();
