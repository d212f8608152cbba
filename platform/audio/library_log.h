// What FluidSynth and the glib under its SoundFont reader say goes through
// the port's log (platform/log.h), not straight to standard error.
#pragma once

namespace audio {

// Once, before the synthesizer is first made; later calls do nothing.
void route_library_messages();

}  // namespace audio
