// The content library: documents and assets by resource path.
//
// A resource path names a resource the way the game does, relative to the content
// root and without an extension: "Rooms/Hall-3" is <root>/Rooms/Hall-3.json,
// "1/Stone Wall Tile" is <root>/1/Stone Wall Tile.json. Paths
// are checked: no "..", "." or empty segments, no absolute paths, no backslashes,
// and the file must lie inside the root (symbolic links included).
//
// Everything is cached after the first load, failures included, until clearCache().
// A template or an asset keeps its built form, not its parse tree: compiling reads
// the document afresh unless document() has already cached it, and a document an
// asset loader reads for the asset it is loading is dropped when the loader returns.
// One library serves one thread (the main thread); nothing here locks.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/content/error.h"
#include "engine/content/registry.h"

namespace eng {

class World;
class Object;
class Template;

/// A parsed JSON document with the line of every value, for messages.
struct Document {
  /// Resource path ("Rooms/Hall-3") and file relative to the root ("Rooms/Hall-3.json").
  std::string path;
  std::string file;
  nlohmann::json json;
  /// Line (1-based) of the value at each JSON pointer.
  std::unordered_map<std::string, int> lines;

  /// Line of the value at `pointer`, or of its nearest enclosing value; 0 if unknown.
  int lineOf(std::string_view pointer) const;
  /// An error at `pointer` in this document.
  ContentError error(std::string pointer, std::string message) const;
  /// The document's "kind" member; "Template" when absent.
  std::string kind() const;
};

/// How deep arrays and objects may nest in a document. The game's deepest is under 20;
/// the limit keeps every recursive walk over a document far from the end of the stack.
inline constexpr size_t kMaxJsonDepth = 128;

/// Parses JSON text into a Document. On malformed text, a number beyond a double or
/// nesting deeper than kMaxJsonDepth returns false and appends one error with the line
/// and JSON pointer of the fault; nothing throws. `path` and `file` are used for
/// messages only.
bool parseDocument(std::string_view text, std::string path, std::string file, Document& out,
                   ContentErrors* errors);

/// Appends `key` to a JSON pointer, escaping '~' and '/'.
std::string jsonPointerAppend(std::string_view pointer, std::string_view key);

class ContentLibrary {
 public:
  /// <repository>/content.
  static std::filesystem::path defaultRoot();

  explicit ContentLibrary(std::filesystem::path root = defaultRoot());
  ~ContentLibrary();
  ContentLibrary(const ContentLibrary&) = delete;
  ContentLibrary& operator=(const ContentLibrary&) = delete;

  const std::filesystem::path& root() const { return root_; }
  /// The component types content may name. Register before loading templates.
  ComponentRegistry& components() { return components_; }
  const ComponentRegistry& components() const { return components_; }

  // ---- Paths and documents -------------------------------------------------------
  /// Empty when `path` is a well-formed resource path, otherwise why it is not.
  static std::string checkResourcePath(std::string_view path);
  /// The file behind `path` + `extension` (".json", ".png", ".wav"). Empty, with
  /// `error` set, when the path is malformed, leaves the root or names no file.
  std::filesystem::path file(std::string_view path, std::string_view extension,
                             std::string* error = nullptr) const;
  /// The parsed document at `path`, cached. nullptr, with errors appended, when it is
  /// missing or malformed. The pointer stays valid until clearCache().
  const Document* document(std::string_view path, ContentErrors* errors = nullptr);
  /// The document at `path` if its kind is `kind`; otherwise nullptr and a message
  /// ("'1/Wall' is a Template, expected a Material"). For asset loaders.
  const Document* documentOfKind(std::string_view path, std::string_view kind, std::string* error);

  // ---- Assets --------------------------------------------------------------------
  /// Turns a resource path into an asset, or returns nullptr and sets the message.
  template <class A>
  using Loader = std::function<std::shared_ptr<A>(ContentLibrary&, const std::string& path,
                                                  std::string& error)>;

  /// Registers the loader of asset type A under a kind name ("Material", "Mesh").
  /// Fields of type std::shared_ptr<A> then accept {"asset": path}.
  template <class A>
  void registerAssetType(std::string name, Loader<A> loader) {
    registerAssetLoader(std::type_index(typeid(A)), std::move(name),
                        [loader = std::move(loader)](ContentLibrary& lib, const std::string& path,
                                                     std::string& error) -> std::shared_ptr<void> {
                          return std::static_pointer_cast<void>(loader(lib, path, error));
                        });
  }
  /// The asset of type A at `path`, cached by path. nullptr (and `error`) when the type
  /// has no loader or the loader fails.
  template <class A>
  std::shared_ptr<A> load(std::string_view path, std::string* error = nullptr) {
    return std::static_pointer_cast<A>(loadAsset(std::type_index(typeid(A)), path, error));
  }
  std::shared_ptr<void> loadAsset(std::type_index type, std::string_view path,
                                  std::string* error = nullptr);
  /// The same, by kind name ("Material"); for tools that only know a document's kind.
  std::shared_ptr<void> loadAssetOfKind(std::string_view kind, std::string_view path,
                                        std::string* error = nullptr);
  bool hasAssetType(std::type_index type) const { return loaders_.count(type) != 0; }
  bool hasAssetKind(std::string_view kind) const;
  /// The resource path a loaded asset came from; empty when it did not come from here.
  std::string assetPath(const void* asset) const;

  // ---- Templates -----------------------------------------------------------------
  /// The checked template (or scene) at `path`, cached. nullptr, with every problem
  /// appended to `errors` (or written to the log when `errors` is null), when the
  /// document or anything it nests has errors.
  std::shared_ptr<Template> loadTemplate(std::string_view path, ContentErrors* errors = nullptr);
  /// Loads and instantiates a template under `parent`; see Template::instantiate.
  Object* instantiate(std::string_view path, World& world, Object* parent = nullptr,
                      ContentErrors* errors = nullptr);

  /// Stays valid while the library lives: an asset that loads what it is made of only
  /// when first needed reaches the library through it, and finds nothing once it is gone.
  std::weak_ptr<ContentLibrary*> handle() const { return self_; }

  /// Forgets every cached document, asset and template. Live objects are unaffected;
  /// assets and templates still held elsewhere stay valid.
  void clearCache();

 private:
  friend class TemplateCompiler;
  using ErasedLoader =
      std::function<std::shared_ptr<void>(ContentLibrary&, const std::string&, std::string&)>;
  struct AssetType {
    std::string name;
    ErasedLoader loader;
  };
  struct CachedAsset {
    std::shared_ptr<void> asset;
    std::string error;
  };
  struct CachedTemplate {
    std::shared_ptr<Template> tmpl;
    ContentErrors errors;
  };
  struct CachedDocument {
    std::unique_ptr<Document> doc;
    ContentErrors errors;
  };

  void registerAssetLoader(std::type_index type, std::string name, ErasedLoader loader);
  /// Reads and parses the document at `path`, without caching it.
  CachedDocument readDocument(std::string_view path) const;
  /// `nesting`: the caller copies the template into itself, so a template that is
  /// still being compiled is a cycle. Otherwise (an asset field) the unfinished
  /// template is handed out and completes before anyone can instantiate it.
  std::shared_ptr<Template> compile(std::string_view path, ContentErrors* errors, bool nesting);

  std::filesystem::path root_;
  std::shared_ptr<ContentLibrary*> self_ = std::make_shared<ContentLibrary*>(this);
  ComponentRegistry components_;
  std::map<std::string, CachedDocument, std::less<>> documents_;
  std::unordered_map<std::type_index, AssetType> loaders_;
  std::map<std::pair<std::type_index, std::string>, CachedAsset> assets_;
  std::unordered_map<const void*, std::string> assetPaths_;
  std::map<std::string, CachedTemplate, std::less<>> templates_;
  std::map<std::string, std::shared_ptr<Template>, std::less<>> compiling_;
};

}  // namespace eng
