/*
 * Keeps no stream state beyond the header's defaults; Finish returns its status unchanged.
 */
#include "platform/posix/standard_streams.h"

namespace qv {

StandardStreams::StandardStreams() = default;
StandardStreams::~StandardStreams() = default;
void StandardStreams::BeforeWindow() {}
int StandardStreams::Finish(int status) { return status; }

}  // namespace qv
