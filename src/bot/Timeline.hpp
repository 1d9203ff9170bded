#pragma once
#include <filesystem>
#include <string>

namespace cs {

class Autoplayer;

/// The autoplayer's run as a CSV timeline for plotting: one "sample" row a game second (money,
/// patients healed so far, the tutorial's marker) and one row per event (purchases with their
/// price, hires, upgrades, tutorial steps, heals). Columns: time,kind,name,price,money,healed,step.
namespace Timeline {

std::string Csv(const Autoplayer& bot);
/// False, with `error` set, when the file cannot be written.
bool Write(const Autoplayer& bot, const std::filesystem::path& file, std::string& error);

}  // namespace Timeline

}  // namespace cs
