#include "platform/audio/clipLibrary.h"

namespace crown {

ClipLibrary& ClipLibrary::instance() {
    static ClipLibrary library;
    return library;
}

void ClipLibrary::add(std::string name, Generator generator) {
    Entry& e = entries[std::move(name)];
    e.generate = std::move(generator);
    e.clip.reset();
}

bool ClipLibrary::has(std::string_view name) const {
    return entries.find(name) != entries.end();
}

const AudioClip* ClipLibrary::get(std::string_view name) {
    auto it = entries.find(name);
    if (it == entries.end()) return nullptr;
    if (!it->second.clip) it->second.clip = std::make_unique<AudioClip>(it->second.generate());
    return it->second.clip.get();
}

std::vector<std::string> ClipLibrary::names() const {
    std::vector<std::string> out;
    for (auto& [name, e] : entries) out.push_back(name);
    return out;
}

}  // namespace crown
