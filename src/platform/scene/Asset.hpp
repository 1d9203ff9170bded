#pragma once
#include <string>
#include <string_view>

namespace cs {

struct AssetType;

/// A data asset loaded from content (for example a sickness). Its name is the file's stem.
class Asset {
public:
    virtual ~Asset() = default;
    virtual const AssetType& Type() const = 0;
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

private:
    std::string name_;
};

}  // namespace cs
