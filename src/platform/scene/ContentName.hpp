#pragma once
#include <string>
#include <string_view>

namespace cs {

/// Text named in content that many copies share, such as a sprite's file or emoji: each distinct
/// text is kept once for the program's life, so copying a name copies a pointer and a character
/// made from a template allocates nothing for it. Naming a new text takes a lock; reading and
/// copying take none, from any thread.
class ContentName {
public:
    ContentName() = default;
    explicit ContentName(std::string_view text) : text_(Intern(text)) {}
    ContentName& operator=(std::string_view text) {
        text_ = Intern(text);
        return *this;
    }

    const std::string& str() const { return text_ ? *text_ : kEmpty; }
    operator const std::string&() const { return str(); }  // NOLINT(google-explicit-constructor)
    bool empty() const { return text_ == nullptr; }

    // One text has one address, so equal names are equal pointers.
    bool operator==(const ContentName& other) const { return text_ == other.text_; }
    bool operator==(std::string_view text) const { return str() == text; }
    bool operator==(const char* text) const { return str() == text; }
    bool operator==(const std::string& text) const { return str() == text; }

private:
    /// The kept copy of `text`; null for the empty text.
    static const std::string* Intern(std::string_view text);
    static inline const std::string kEmpty;

    const std::string* text_ = nullptr;
};

}  // namespace cs
