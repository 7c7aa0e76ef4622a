#pragma once
// The main window's file commands: what the open dialog's choice opens (a scan through the
// format table, an SPM file by its kind, a bitmap imported) and what Save writes (the step
// in a format of the table, or the active window's picture or report).

#include <string>

//! The file-name part of a path: what follows its last '/'.
std::string FileNameOnly(const std::string& path);
//! The name (without folder) with its extension, if any, replaced by `extension` (".bmp");
//! a pattern in place of an extension ("*.dat") leaves the name as it is.
std::string WithExtension(const std::string& name, const std::string& extension);
