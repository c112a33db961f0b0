// Limits on the processor time and memory of one import, so that a damaged
// module on which libsword runs away ends with a clear message instead of
// running for minutes or filling the memory.
#pragma once

namespace lectoran::import {

// What runs under the limits, for its messages: "reading module NAME", "the
// import", "the module" for an import; "listing the Bible modules", "the
// listing", "a module" for the module list.
struct RunLimitsFor {
    const char* doing;    // "NAME: DOING: stopped after ..."
    const char* crashed;  // "... DOING: CRASHED crashed (Segmentation fault) ..."
    const char* suspect;  // "...; SUSPECT may be damaged"
};

// The limits, from LECTORAN_IMPORT_SECONDS (processor seconds, default 60)
// and LECTORAN_IMPORT_MEGABYTES (address space, default 1024); 0 means none.
// A limit already lower (ulimit) is kept. Past a limit, or on a crash (which
// is how libsword meets the memory limit where it does not check what it
// allocates), the importer says so in one line ("reading module NAME:
// stopped after ..."), removes its unfinished files and exits with status 1.
// The module list runs under them as well: a damaged module can make it run
// away as it can an import.
// An AddressSanitizer build sets no memory limit and leaves crashes to the
// sanitizer, which needs a huge address space and catches them itself.
// False, with the reason reported, when a setting is not a whole number.
bool apply_run_limits(const RunLimitsFor& run);

}  // namespace lectoran::import
