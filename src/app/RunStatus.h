#pragma once
// The exit status of a run the person drove (one-tap, professional, single tests, the kiosk's
// check) and the line standard error gives it, decided together from what the run reached: a
// line saying that the run did not end never leaves the status at 0.
#include <optional>
#include <string>

#include "app/CommandLine.h"

struct RunStatus {
    ExitStatus status = ExitStatus::Success;
    std::string line;  // what standard error says after "kestrelvale: "; empty for success

    // What the run reached. Each member has an initializer of its own, so that a designated
    // initializer may leave it out (GCC warns of one without).
    struct Run {
        bool launched = true;  // the app finished its launch
        // As standard error names the run: "the one-tap run".
        std::string name{};
        bool started = false;
        bool ended = false;  // within its time
        // Why a run of single tests did not run every test it was asked to.
        std::optional<std::string> unfinished{};
        // The line of a run that a control held up, naming the control.
        std::optional<std::string> heldUp{};
        // The line of a run that stopped at the member gate, saying why.
        std::optional<std::string> atGate{};
    };

    // In this order: an app that did not launch is 1; a run held up by a control 16, whatever
    // else it reached; one stopped at the member gate 12; one that could not be started, did not
    // run every test it was asked to, or did not end in its time 9.
    static RunStatus of(const Run& run);
};
