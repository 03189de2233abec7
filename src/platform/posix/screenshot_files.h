// Where the screenshot key puts its pictures: the user's pictures folder (as
// the desktop names it in user-dirs.dirs), a folder of our own in it, and a
// file named by the date and time.
#pragma once

#include <ctime>
#include <string>

namespace qv {

// XDG_PICTURES_DIR from the text of a user-dirs.dirs file, with a leading
// $HOME replaced by `home`; empty when the file names none or no absolute one.
std::string PicturesFolderFromUserDirs(const std::string& fileText, const std::string& home);

// $XDG_PICTURES_DIR/Quorvelin, read from $XDG_CONFIG_HOME/user-dirs.dirs
// (~/.config/user-dirs.dirs), else ~/Pictures/Quorvelin.
std::string ScreenshotFolder();

// Makes `folder` when missing and takes a new file in it named
// quorvelin-YYYY-MM-DD-HH-MM-SS.png after the local time `when` (-2, -3, ...
// before .png when that name is taken). The file exists, empty, when this
// returns its path; empty with `error` set when no file could be made.
std::string TakeScreenshotFile(const std::string& folder, std::time_t when, std::string& error);

}  // namespace qv
