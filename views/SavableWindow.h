#pragma once
// What the main window's Save command asks of the active child window.

#include <string>

//! A child window that writes its picture or its report when the user saves with it active.
//! Save offers a "Bitmap file" entry for a window that saves its picture and a "Text file"
//! entry for one that saves its report.
class TSavableWindow {
public:
    virtual ~TSavableWindow() = default;
    //! Whether Save offers the window's picture.
    virtual bool SavesPicture() const = 0;
    //! Whether Save offers the window's report.
    virtual bool SavesReport() const = 0;
    //! Writes the window's picture as a BMP file.
    virtual void SavePicture(const std::string& path) {}
    //! Appends the window's text report to the file.
    virtual void SaveReport(const std::string& path) {}
};
