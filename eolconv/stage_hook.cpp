// The tests' hook into the stages of a conversion.
#include "stage_hook.hpp"

#include <utility>

namespace eolconv {

namespace {

StageHook& stage_hook()
{
    static StageHook hook;
    return hook;
}

}  // namespace

void set_stage_hook(StageHook hook) { stage_hook() = std::move(hook); }

void run_stage_hook(ConversionStage stage)
{
    if (const StageHook& hook = stage_hook()) {
        hook(stage);
    }
}

}  // namespace eolconv
