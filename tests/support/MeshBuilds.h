#pragma once
// Counts the 3-D views' mesh builds, through the views' hook, while it lives.

#include "views/View3D.h"

namespace testsupport {

class TMeshBuildCount {
public:
    TMeshBuildCount() { TView3DForm::MeshBuildStarts = [this] { ++builds_; }; }
    ~TMeshBuildCount() { TView3DForm::MeshBuildStarts = nullptr; }
    TMeshBuildCount(const TMeshBuildCount&) = delete;
    TMeshBuildCount& operator=(const TMeshBuildCount&) = delete;
    //! The builds since it was made.
    int Builds() const { return builds_; }

private:
    int builds_ = 0;
};

}  // namespace testsupport
