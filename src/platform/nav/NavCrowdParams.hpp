#pragma once
#include <DetourCrowd.h>

namespace cs {

/// How every crowd is set up and every agent steers; the benchmark's bare crowd uses the same.
void ConfigureCrowd(dtCrowd& crowd);
/// Metres, metres per second and metres per second squared.
dtCrowdAgentParams CrowdAgentParams(float radius, float height, float speed, float acceleration);

}  // namespace cs
