#include "platform/standard_streams.h"

namespace qv {

struct StandardStreams::State {};

StandardStreams::StandardStreams() = default;
StandardStreams::~StandardStreams() = default;
void StandardStreams::BeforeWindow() {}
int StandardStreams::Finish(int status) { return status; }

}  // namespace qv
