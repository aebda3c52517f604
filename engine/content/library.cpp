/*
 * Resolves resource paths to files under one root and builds documents, assets and templates from
 * them, keeping the results in separate caches. A path is checked as text, mapped to a file,
 * tested again with symbolic links resolved, and its content is then parsed. Assets go through the
 * loader registered for their type, which receives the library and may call back into it; the
 * asset's entry is written only after that loader returns. Failures are cached with their
 * messages, so a repeated request reports the same errors.
 */
#include "engine/content/library.h"

#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "engine/content/template.h"
#include "engine/platform/log.h"

namespace eng {

namespace fs = std::filesystem;

fs::path ContentLibrary::defaultRoot() {
  return fs::path(BONECRUX_SOURCE_DIR) / "content";
}

ContentLibrary::ContentLibrary(fs::path root) : root_(std::move(root)) {
  registerAssetType<Template>(
      "Template", [](ContentLibrary& lib, const std::string& path, std::string& error) {
        ContentErrors errs;
        auto t = lib.compile(path, &errs, /*nesting=*/false);
        // The loader interface carries a single string, so several errors shrink to their count
        // and the first of them.
        if (!t && !errs.empty())
          error = errs.size() == 1
                      ? errs[0].toString()
                      : fmt::format("{} errors, the first: {}", errs.size(), errs[0].toString());
        return t;
      });
}

ContentLibrary::~ContentLibrary() = default;

std::string ContentLibrary::checkResourcePath(std::string_view path) {
  if (path.empty()) return "the path is empty";
  // Joining an absolute path onto the root with operator/ would discard the root altogether.
  if (path.front() == '/') return "absolute paths are not allowed";
  for (char c : path) {
    if (c == '\\') return "use '/' between names, not '\\'";
    if (c == ':') return "':' is not allowed";
    if (c == '\0') return "NUL is not allowed";
  }
  size_t start = 0;
  // The <= lets the loop run once more after a final '/': for "a/" start reaches 2, the size, and
  // the empty last segment is reported.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view seg = path.substr(start, end - start);
    if (seg.empty()) return "empty name between '/'";
    if (seg == "..") return "'..' is not allowed";
    if (seg == ".") return "'.' is not allowed";
    start = end + 1;
  }
  return "";
}

namespace {
// Compares whole path elements, not characters, so /data/content-old does not count as inside
// /data/content. A path that ends before the root does is outside; the root itself counts as
// inside.
bool inside(const fs::path& p, const fs::path& root) {
  auto r = root.begin();
  for (auto it = p.begin(); r != root.end(); ++it, ++r) {
    if (it == p.end()) return false;
    // A trailing separator on the root shows up as an empty last element.
    if (r->empty() && std::next(r) == root.end()) return true;
    if (*it != *r) return false;
  }
  return true;
}
}  // namespace

fs::path ContentLibrary::file(std::string_view path, std::string_view extension,
                              std::string* error) const {
  std::string why = checkResourcePath(path);
  if (!why.empty()) {
    if (error) *error = fmt::format("bad resource path '{}': {}", path, why);
    return {};
  }
  fs::path p = root_ / (std::string(path) + std::string(extension));
  std::error_code ec;
  if (!fs::is_regular_file(p, ec)) {
    if (error) *error = fmt::format("no file '{}{}' in the content folder", path, extension);
    return {};
  }
  // The text check cannot see symbolic links, so the file is resolved before comparing. The root
  // is resolved too, or a root that is itself reached through a link would match none of its own
  // files.
  fs::path real = fs::weakly_canonical(p, ec);
  fs::path realRoot = fs::weakly_canonical(root_, ec);
  if (ec || !inside(real, realRoot)) {
    if (error) *error = fmt::format("'{}{}' leads outside the content folder", path, extension);
    return {};
  }
  return p;
}

ContentLibrary::CachedDocument ContentLibrary::readDocument(std::string_view path) const {
  CachedDocument cd;
  std::string fileName = std::string(path) + ".json";
  std::string why;
  fs::path p = file(path, ".json", &why);
  if (p.empty()) {
    cd.errors.push_back({fileName, "", 0, why});
  } else {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    auto doc = std::make_unique<Document>();
    // A file that failed to open leaves the stream neither good nor at its end. An empty file
    // passes this test and reaches the parser as empty text.
    if (!in.good() && !in.eof())
      cd.errors.push_back({fileName, "", 0, "cannot read the file"});
    else if (parseDocument(text.str(), std::string(path), fileName, *doc, &cd.errors))
      cd.doc = std::move(doc);
  }
  return cd;
}

const Document* ContentLibrary::document(std::string_view path, ContentErrors* errors) {
  auto it = documents_.find(path);
  if (it == documents_.end()) it = documents_.emplace(std::string(path), readDocument(path)).first;
  if (errors) errors->insert(errors->end(), it->second.errors.begin(), it->second.errors.end());
  return it->second.doc.get();
}

const Document* ContentLibrary::documentOfKind(std::string_view path, std::string_view kind,
                                               std::string* error) {
  ContentErrors errs;
  const Document* doc = document(path, &errs);
  if (!doc) {
    if (error && !errs.empty()) *error = errs[0].message;
    return nullptr;
  }
  if (doc->kind() != kind) {
    if (error) *error = fmt::format("'{}' is a {}, expected a {}", path, doc->kind(), kind);
    return nullptr;
  }
  return doc;
}

void ContentLibrary::registerAssetLoader(std::type_index type, std::string name,
                                         ErasedLoader loader) {
  loaders_.insert_or_assign(type, AssetType{std::move(name), std::move(loader)});
}

bool ContentLibrary::hasAssetKind(std::string_view kind) const {
  for (auto& [type, at] : loaders_)
    if (at.name == kind) return true;
  return false;
}

std::shared_ptr<void> ContentLibrary::loadAsset(std::type_index type, std::string_view path,
                                                std::string* error) {
  auto lt = loaders_.find(type);
  if (lt == loaders_.end()) {
    if (error) *error = "no loader is registered for this asset type";
    return nullptr;
  }
  auto key = std::make_pair(type, std::string(path));
  auto it = assets_.find(key);
  if (it == assets_.end()) {
    CachedAsset ca;
    std::string why = checkResourcePath(path);
    if (!why.empty()) {
      ca.error = fmt::format("bad resource path '{}': {}", path, why);
    } else {
      // Copy the loader: a loader may register more types, which rehashes loaders_.
      ErasedLoader loader = lt->second.loader;
      // Noted before the loader runs, because afterwards the entry may exist only through the
      // loader's own read.
      const bool documentCached = documents_.count(key.second) != 0;
      ca.asset = loader(*this, key.second, ca.error);
      // The asset (or its error) is what stays cached; the document its loader read
      // goes with the load, unless someone had asked for the document itself.
      if (!documentCached) documents_.erase(key.second);
      if (!ca.asset && ca.error.empty())
        ca.error = fmt::format("the {} loader found nothing at '{}'", lt->second.name, path);
    }
    if (ca.asset) assetPaths_[ca.asset.get()] = key.second;
    it = assets_.insert_or_assign(key, std::move(ca)).first;
  }
  if (error) *error = it->second.error;
  return it->second.asset;
}

std::shared_ptr<void> ContentLibrary::loadAssetOfKind(std::string_view kind, std::string_view path,
                                                      std::string* error) {
  // Returning from inside the loop matters: the loader may register types, and the iteration must
  // not go on over a rehashed map.
  for (auto& [type, at] : loaders_)
    if (at.name == kind) return loadAsset(type, path, error);
  if (error) *error = fmt::format("no loader is registered for assets of kind '{}'", kind);
  return nullptr;
}

// Looks the asset up by address, so the pointer must be the one the loader returned; a pointer to
// a base class at another offset is not found.
std::string ContentLibrary::assetPath(const void* asset) const {
  auto it = assetPaths_.find(asset);
  return it == assetPaths_.end() ? std::string() : it->second;
}

namespace {
// With nobody to hand the errors to, they go to the log rather than nowhere.
void logAll(const ContentErrors& errors) {
  for (const ContentError& e : errors) logLine("{}", e.toString());
}
}  // namespace

std::shared_ptr<Template> ContentLibrary::loadTemplate(std::string_view path,
                                                       ContentErrors* errors) {
  // Stays empty when the caller passed a list, so the log call below writes only what nobody else
  // receives.
  ContentErrors mine;
  auto t = compile(path, errors ? errors : &mine, /*nesting=*/true);
  logAll(mine);
  return t;
}

Object* ContentLibrary::instantiate(std::string_view path, World& world, Object* parent,
                                    ContentErrors* errors) {
  ContentErrors mine;
  // loadTemplate always gets a list here, so it logs nothing itself, and the errors of both steps
  // are logged together at the end.
  ContentErrors* sink = errors ? errors : &mine;
  auto t = loadTemplate(path, sink);
  Object* o = t ? t->instantiate(world, parent, sink) : nullptr;
  logAll(mine);
  return o;
}

// The address map must go together with the assets: once an asset is freed, another object may
// reuse its address and would be given the old path. Registered loaders and component types are
// kept, while pointers obtained from document() dangle from here on.
void ContentLibrary::clearCache() {
  documents_.clear();
  assets_.clear();
  assetPaths_.clear();
  templates_.clear();
}

}  // namespace eng
