#pragma once
// The main window's "File:" and "Step:" choosers with their Close buttons: the opened
// files in chooser order, the current file's steps, and closing a file or a step. A name
// longer than its chooser shows is cut short with "…"; the entries keep the whole names.

class QComboBox;
class TObjectFile;

//! The file of the "File:" chooser's entry `index`.
TObjectFile* FileOf(const QComboBox* chooser, int index);
