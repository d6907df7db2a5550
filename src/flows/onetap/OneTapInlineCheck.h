#pragma once
// What the stage runner knows of a check it carries out itself: start it for a check type, and the
// few events a check may care about. The check ends its stage through its host; letting it go
// stops whatever it still plays, listens to or polls.
#include "core/CheckTypes.h"

class OneTapInlineCheck {
  public:
    virtual ~OneTapInlineCheck() = default;

    // Begins the check of `type`, one of the types it was made for.
    virtual void start(CheckType type) = 0;
    // The camera prompt was granted while the check waited for it.
    virtual void cameraAccessGranted() {}
    // The application became active again (a permission may have changed in the settings).
    virtual void appDidBecomeActive() {}
};
