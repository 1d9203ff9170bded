#pragma once
// The effects folder in one include: particles, the camera rig, the path follower, polylines.
#include "platform/fx/FollowCamera.hpp"
#include "platform/fx/ParticleEffect.hpp"
#include "platform/fx/PathFollower.hpp"
#include "platform/fx/Polyline.hpp"
