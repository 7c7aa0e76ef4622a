#pragma once
// The main window's "File:" and "Step:" choosers with their Close buttons: the opened
// files in chooser order, the current file's steps, and closing a file or a step.

class QComboBox;
class TObjectFile;

//! The file of the "File:" chooser's entry `index`.
TObjectFile* FileOf(const QComboBox* chooser, int index);
