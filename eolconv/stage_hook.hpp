// A seam for the tests: code run at fixed points of a conversion, to play
// another process that changes the files meanwhile (a writer that appends,
// an editor that saves, a user who swaps a directory). The program itself
// sets no hook, and a conversion without one runs straight through.
#pragma once

#include <functional>

namespace eolconv {

enum class ConversionStage {
    // The input file is open; the temporary file is not yet created.
    input_opened,
    // The temporary file holds the whole converted text, on the disk and
    // closed; the input is not yet checked for changes nor replaced.
    temp_written,
};

using StageHook = std::function<void(ConversionStage)>;

// Sets the hook that the conversions after this call run at each stage; an
// empty hook removes it.
void set_stage_hook(StageHook hook);

// Runs the hook at stage, when one is set.
void run_stage_hook(ConversionStage stage);

}  // namespace eolconv
