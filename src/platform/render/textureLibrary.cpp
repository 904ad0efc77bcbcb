#include "platform/render/textureLibrary.h"

namespace crown {

TextureLibrary& TextureLibrary::instance() {
    static TextureLibrary library;
    return library;
}

void TextureLibrary::add(std::string name, Generator generator) {
    Entry& e = entries[std::move(name)];
    e.generate = std::move(generator);
    e.image.reset();
}

bool TextureLibrary::has(std::string_view name) const {
    return entries.find(name) != entries.end();
}

const Image* TextureLibrary::get(std::string_view name) {
    auto it = entries.find(name);
    if (it == entries.end()) return nullptr;
    if (!it->second.image) it->second.image = std::make_unique<Image>(it->second.generate());
    return it->second.image.get();
}

std::vector<std::string> TextureLibrary::names() const {
    std::vector<std::string> out;
    for (auto& [name, e] : entries) out.push_back(name);
    return out;
}

}  // namespace crown
