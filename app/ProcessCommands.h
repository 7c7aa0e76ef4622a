#pragma once
// The Process menu's commands on the current channel of a file's current step: each makes
// a new step of the file from it.

class TObjectFile;
struct TFlatteningMethod;

//! A step "Normalize " and the channel's name with the current channel normalised, shown in
//! its view; nothing without a current step.
void NormalizeCurrentChannel(TObjectFile& file);
//! A step of the method's name with the current channel flattened, shown in its view; a
//! channel that is not loaded is named in a message and makes no step, and a cancelled
//! dialog takes the step away again.
void FlattenCurrentChannel(TObjectFile& file, const TFlatteningMethod& method);
