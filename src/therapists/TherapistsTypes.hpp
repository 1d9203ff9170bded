#pragma once

namespace cs {

/// Registers every component and asset type of therapists/ with the TypeRegistry, so that content
/// can name them. Called once at start-up by each program (and test program) that loads content;
/// calling it again does nothing.
void RegisterTherapistsTypes();

}  // namespace cs
