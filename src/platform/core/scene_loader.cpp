// Scene and template files to objects: expansion of templates, two-pass field setting so
// references may point anywhere in the scene, and a message for every fault.
#include "platform/core/scene_loader.h"

#include <algorithm>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/core/engine.h"
#include "platform/core/engine_ref_resolver.h"
#include "platform/core/scene_object.h"

namespace platform {
namespace {

using namespace std::string_view_literals;

constexpr int kMaxTemplateDepth = 8;
// Caps no real scene comes near (the game's own nest objects 6 deep and values 16 deep), so that
// every recursive walk over a file or an object tree stays far from the end of the stack.
constexpr int kMaxObjectDepth = 64;
constexpr int kMaxValueDepth = 256;

// What the parser leaves in place of a value the game cannot hold: a list or object whose contents
// nest past kMaxValueDepth, or a number no double holds (1e309). A stand-in is a text framed by
// \x01, which no scene writes; the builder reports its message where the value is read.
constexpr char kStandInMark = '\x01';
const char* const kTooDeep = "\x01values nest too deep\x01";

bool is_stand_in(const std::string& s) {
  return s.size() >= 2 && s.front() == kStandInMark && s.back() == kStandInMark;
}

// The message of the first stand-in `v` is or holds, if any. Recursion is bounded by the cap.
bool holds_stand_in(const nlohmann::json& v, std::string* message = nullptr) {
  if (v.is_string()) {
    const auto& s = v.get_ref<const std::string&>();
    if (!is_stand_in(s)) return false;
    if (message)
      *message = s == kTooDeep ? "values nest deeper than " + std::to_string(kMaxValueDepth) + " levels; left out"
                               : s.substr(1, s.size() - 2);
    return true;
  }
  if (v.is_structured())
    for (const auto& x : v)
      if (holds_stand_in(x, message)) return true;
  return false;
}

std::string stand_in_message(const nlohmann::json& v) {
  std::string m;
  holds_stand_in(v, &m);
  return m;
}

// Finds where a parse stopped: only asked after a failed parse, to put a stand-in there.
struct ErrorFinder : nlohmann::json_sax<nlohmann::json> {
  size_t position = 0;
  std::string token;
  int code = 0;
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t pos, const std::string& last_token, const nlohmann::detail::exception& ex) override {
    position = pos;
    token = last_token;
    code = ex.id;
    return false;
  }
};

// Lists and objects nested past kMaxValueDepth: the one at the cap that holds any becomes kTooDeep.
// The recursion stops at the cap.
void cap_value_depth(nlohmann::json& v, int depth) {
  if (!v.is_structured()) return;
  if (depth == kMaxValueDepth) {
    for (const auto& x : v)
      if (x.is_structured()) {
        v = kTooDeep;
        return;
      }
    return;
  }
  for (auto& x : v) cap_value_depth(x, depth + 1);
}

// An object's path, made into text only for a message: a clean load names no object.
struct PathNode {
  const PathNode* parent;  // nullptr: `name` is the whole path above the objects being built
  std::string_view name;   // inside the document, which outlives the builder
};
std::string path_text(const PathNode* n) {
  if (!n->parent) return std::string(n->name);
  std::string above = path_text(n->parent);
  return above.empty() ? std::string(n->name) : above + "/" + std::string(n->name);
}

struct PendingFields {
  Component* component;
  const TypeInfo* type;        // as registered, for messages
  const nlohmann::json* desc;  // the component's JSON, inside a shared document
  // Fields an instance's overrides write, by name; read in place of (or beside) the description's own.
  std::unique_ptr<std::map<std::string, const nlohmann::json*>> overridden;
  SceneObject* local_root;
  const PathNode* path;  // the object's, held by the builder
  bool clean;            // description and override values hold no stand-in
};

struct PendingOverride {
  SceneObject* root;
  const std::string* key;        // the path as written, inside a shared document
  const nlohmann::json* values;  // inside a shared document
  const PathNode* where;         // the instance's path, held by the builder
  bool clean;
};

// Whether a document holds no stand-in anywhere, found by one walk per document: a clean one
// (every scene the game ships) is not searched again at each value it builds from.
class CleanDocuments {
 public:
  explicit CleanDocuments(Engine&) {}
  bool clean(const std::shared_ptr<const nlohmann::json>& doc) {
    auto it = known_.find(doc.get());
    if (it != known_.end() && it->second.doc.lock() == doc) return it->second.clean;
    if (known_.size() >= kMaxEntries) known_.clear();
    const bool c = !holds_stand_in(*doc);
    known_[doc.get()] = {doc, c};
    return c;
  }

 private:
  struct Entry {
    std::weak_ptr<const nlohmann::json> doc;  // expired once the document is gone: its address may be reused
    bool clean;
  };
  static constexpr size_t kMaxEntries = 20000;
  std::unordered_map<const nlohmann::json*, Entry> known_;
};

// The keys an object may have, found by length first: every object of a scene asks.
enum ObjectKey {
  kName,
  kTag,
  kActive,
  kPosition,
  kRotation,
  kScale,
  kComponents,
  kChildren,
  kOverrides,
  kTemplate,  // only ever in a description as written: an expanded one has none
  kKeyCount
};
int object_key(std::string_view k) {
  switch (k.size()) {
    case 3:
      return k == "tag" ? kTag : -1;
    case 4:
      return k == "name" ? kName : -1;
    case 5:
      return k == "scale" ? kScale : -1;
    case 6:
      return k == "active" ? kActive : -1;
    case 8:
      return k == "position"   ? kPosition
             : k == "rotation" ? kRotation
             : k == "children" ? kChildren
             : k == "template" ? kTemplate
                               : -1;
    case 9:
      return k == "overrides" ? kOverrides : -1;
    case 10:
      return k == "components" ? kComponents : -1;
    default:
      return -1;
  }
}

// What apply_pose reads from an object or an override.
struct PoseValues {
  const nlohmann::json* position = nullptr;
  const nlohmann::json* rotation = nullptr;
  const nlohmann::json* scale = nullptr;
  const nlohmann::json* tag = nullptr;
  const nlohmann::json* name = nullptr;
  static PoseValues of(const nlohmann::json& desc) {
    PoseValues v;
    auto at = [&](const char* k) {
      auto it = desc.find(k);
      return it != desc.end() ? &*it : nullptr;
    };
    v.position = at("position");
    v.rotation = at("rotation");
    v.scale = at("scale");
    v.tag = at("tag");
    v.name = at("name");
    return v;
  }
};

// Template instances of scene files as expanded on an earlier load, so loading the same scene
// again builds from them instead of copying every template anew (and freeing the copies on the
// way out). Only instances that expanded without a fault are kept, each with the template files
// it read, and it is used only while every one of them is still the file the engine holds.
class TemplateExpansions {
 public:
  explicit TemplateExpansions(Engine&) {}
  struct Entry {
    std::shared_ptr<const nlohmann::json> owner;  // the document holding the instance: keeps its address unique
    std::shared_ptr<const nlohmann::json> expanded;
    std::vector<std::string> names;  // the templates met, outermost first
    std::vector<std::pair<std::string, std::shared_ptr<const nlohmann::json>>> files;
  };
  const Entry* find(const nlohmann::json* desc, const std::shared_ptr<const nlohmann::json>& owner) const {
    auto it = entries_.find(desc);
    return it != entries_.end() && it->second.owner == owner ? &it->second : nullptr;
  }
  void keep(const nlohmann::json* desc, Entry e) {
    // Scene files edited while the game runs leave entries of their old documents: bounded.
    if (entries_.size() >= kMaxEntries) entries_.clear();
    entries_[desc] = std::move(e);
  }

 private:
  static constexpr size_t kMaxEntries = 20000;
  std::unordered_map<const nlohmann::json*, Entry> entries_;
};

}  // namespace

class SceneBuilderAccess {
 public:
  SceneBuilderAccess(Engine& e, Scene* scene, const std::string& file, std::vector<std::string>& errors)
      : engine_(e),
        scene_(scene),
        file_(file),
        shared_file_(std::make_shared<const std::string>(file)),
        errors_(errors),
        resolver_(e, [this](const std::string& path, std::string& error) { return resolve_object(path, error); }) {}

  // `owner` holds `desc_in`: objects point into it instead of copying their description.
  SceneObject* build(SceneObject* parent, const std::shared_ptr<const nlohmann::json>& owner,
                     const nlohmann::json& desc_in, const PathNode* parent_path, SceneObject* local_root, int depth);
  void finish();

  // "./path" is under the template being built; anything else from the roots, this scene first.
  SceneObject* resolve_object(const std::string& path, std::string& error) {
    SceneObject* o = nullptr;
    if (path.rfind("./", 0) == 0 || path == ".") {
      if (current_local_root_) o = current_local_root_->find_child(path == "." ? "" : path.substr(2));
    } else {
      o = find_from_roots(path);
    }
    if (!o) error = "no object at \"" + path + "\"";
    return o;
  }

 private:
  // The scene being built comes first, then whatever else is live (survivors). The list is the
  // same for every reference until an object comes or goes.
  SceneObject* find_from_roots(const std::string& path) {
    const Scene& active = engine_.active_scene_;
    const Scene& survivors = engine_.survivors_;
    if (!roots_known_ || roots_version_ != engine_.structure_version_ || roots_counts_[0] != active.roots.size() ||
        roots_counts_[1] != survivors.roots.size() || roots_counts_[2] != (scene_ ? scene_->roots.size() : 0)) {
      roots_ = scene_ ? scene_->roots : std::vector<SceneObject*>{};
      for (SceneObject* r : engine_.roots())
        if (std::find(roots_.begin(), roots_.end(), r) == roots_.end()) roots_.push_back(r);
      roots_known_ = true;
      roots_version_ = engine_.structure_version_;
      roots_counts_[0] = active.roots.size();
      roots_counts_[1] = survivors.roots.size();
      roots_counts_[2] = scene_ ? scene_->roots.size() : 0;
    }
    return find_path_from_roots(roots_, path);
  }
  std::vector<SceneObject*> roots_;
  bool roots_known_ = false;
  uint64_t roots_version_ = 0;
  size_t roots_counts_[3] = {0, 0, 0};

  // "file: object path", for messages.
  std::string where_of(const PathNode* path) const { return file_ + ": " + path_text(path); }
  // Whether the document holding a description has no stand-in in it (asked once per document).
  bool clean(const std::shared_ptr<const nlohmann::json>& owner) {
    if (!keep_expansions) return false;
    if (owner.get() != clean_doc_) {
      clean_doc_ = owner.get();
      clean_ = engine_.service<CleanDocuments>().clean(owner);
    }
    return clean_;
  }
  const nlohmann::json* clean_doc_ = nullptr;
  bool clean_ = false;

  void error(const std::string& where, const std::string& msg) { errors_.push_back(where + ": " + msg); }
  bool expand(const nlohmann::json& desc, nlohmann::json& out, const std::string& where, int depth);
  // `where` is asked for only when a value is at fault; `clean`: no value holds a stand-in.
  template <class Where>
  void apply_pose(SceneObject* o, const PoseValues& pose, bool clean, const Where& where);

  // The templates being expanded on the way from the root to the object being built: a name met
  // twice is a template that contains itself.
  std::vector<std::string> template_chain_;
  struct ChainMark {
    std::vector<std::string>& chain;
    size_t size;
    explicit ChainMark(std::vector<std::string>& c) : chain(c), size(c.size()) {}
    ~ChainMark() { chain.resize(size); }
  };

  Engine& engine_;
  Scene* scene_;
  std::string file_;
  std::shared_ptr<const std::string> shared_file_;  // one copy of the name for every object built
  std::vector<std::string>& errors_;
  std::deque<PendingFields> pending_;  // no moves as it grows
  EngineRefResolver resolver_;
  std::vector<PendingOverride> overrides_;
  // Every built object's path: pending fields and overrides point at them until finish().
  std::deque<PathNode> paths_;

 public:
  // The path above the objects built: "" for a scene's roots, the parent's for a copy under it.
  const PathNode* top(std::string path) {
    top_ = std::move(path);
    return &paths_.emplace_back(PathNode{nullptr, top_});
  }

 private:
  std::string top_;
  // Each built object with where its pending components start, in the order built (which is the
  // order of their ids), so an override finds its object's components without a map of them all.
  std::vector<std::pair<SceneObject*, size_t>> built_;
  // Expanded template instances: the pending fields and overrides point into them until finish().
  std::vector<std::shared_ptr<const nlohmann::json>> expanded_;
  SceneObject* current_local_root_ = nullptr;

 public:
  // Scene files stay in the engine's file cache, so their instances may be kept expanded; a
  // copy made at run time is built afresh.
  bool keep_expansions = false;

 private:
  // What expand() read while keep_expansions is on: the template files, in order.
  std::vector<std::pair<std::string, std::shared_ptr<const nlohmann::json>>>* reading_ = nullptr;
  // `where` is made only when the instance is expanded anew.
  template <class Where>
  std::shared_ptr<const nlohmann::json> expand_instance(const nlohmann::json& desc_in,
                                                        const std::shared_ptr<const nlohmann::json>& owner,
                                                        const Where& where);
};

template <class Where>
std::shared_ptr<const nlohmann::json> SceneBuilderAccess::expand_instance(
    const nlohmann::json& desc_in, const std::shared_ptr<const nlohmann::json>& owner, const Where& where) {
  TemplateExpansions* cache = keep_expansions ? &engine_.service<TemplateExpansions>() : nullptr;
  if (cache) {
    if (const TemplateExpansions::Entry* e = cache->find(&desc_in, owner)) {
      // Usable while no template it met is already being expanded above (that is a cycle, which
      // the full expansion reports) and every file it read is unchanged.
      bool usable = true;
      for (const std::string& n : e->names)
        usable = usable && std::find(template_chain_.begin(), template_chain_.end(), n) == template_chain_.end();
      for (size_t i = 0; usable && i < e->files.size(); ++i) {
        std::string err;
        usable = engine_.json_file(e->files[i].first, err) == e->files[i].second;
      }
      if (usable) {
        template_chain_.insert(template_chain_.end(), e->names.begin(), e->names.end());
        // Held here too: the pending fields point into it, and the cache may let it go meanwhile.
        expanded_.push_back(e->expanded);
        return e->expanded;
      }
    }
  }
  const size_t chain_before = template_chain_.size(), errors_before = errors_.size();
  std::vector<std::pair<std::string, std::shared_ptr<const nlohmann::json>>> files;
  reading_ = cache ? &files : nullptr;
  auto expanded = std::make_shared<nlohmann::json>();
  const bool ok = expand(desc_in, *expanded, where(), 0);
  reading_ = nullptr;
  if (!ok) return nullptr;
  expanded_.push_back(expanded);
  if (cache && errors_.size() == errors_before)
    cache->keep(&desc_in, {owner, expanded,
                           std::vector<std::string>(template_chain_.begin() + static_cast<std::ptrdiff_t>(chain_before),
                                                    template_chain_.end()),
                           std::move(files)});
  return expanded;
}

bool SceneBuilderAccess::expand(const nlohmann::json& desc, nlohmann::json& out, const std::string& where, int depth) {
  if (!desc.contains("template")) {
    out = desc;
    return true;
  }
  if (!desc["template"].is_string()) {
    error(where, "template: expected a template name");
    return false;
  }
  if (depth > kMaxTemplateDepth) {
    error(where, "templates nest too deep (a template that includes itself?)");
    return false;
  }
  std::string name = desc["template"];
  if (std::find(template_chain_.begin(), template_chain_.end(), name) != template_chain_.end()) {
    std::string cycle;
    for (const std::string& t : template_chain_) cycle += t + " -> ";
    error(where, "template \"" + name + "\" contains itself (" + cycle + name + "); left out");
    return false;
  }
  template_chain_.push_back(name);
  std::string err;
  std::string path = engine_.asset_path("templates/" + name + ".json");
  std::shared_ptr<const nlohmann::json> base = engine_.json_file(path, err);
  if (!base) {
    error(where, "template \"" + name + "\": " + err);
    return false;
  }
  if (reading_) reading_->emplace_back(path, base);
  if (!base->is_object()) {
    error(where, "template \"" + name + "\": expected one object");
    return false;
  }
  nlohmann::json expanded;
  if (!expand(*base, expanded, where + " (template " + name + ")", depth + 1)) return false;
  for (const char* k : {"name", "tag", "active", "position", "rotation", "scale"})
    if (desc.contains(k)) expanded[k] = desc[k];
  if (!desc.contains("name") && !expanded.contains("name")) expanded["name"] = name;
  for (const char* k : {"components", "children"}) {
    // A list that is not one is reported where it is written; the other side still builds.
    if (expanded.contains(k) && !expanded[k].is_array()) {
      error(where + " (template " + name + ")", std::string(k) + ": expected a list");
      expanded.erase(k);
    }
    if (!desc.contains(k)) continue;
    if (!desc[k].is_array()) {
      error(where, std::string(k) + ": expected a list");
      continue;
    }
    if (!expanded.contains(k)) expanded[k] = nlohmann::json::array();
    for (auto& c : desc[k]) expanded[k].push_back(c);
  }
  if (desc.contains("overrides")) {
    if (!expanded.contains("overrides") || !expanded["overrides"].is_object())
      expanded["overrides"] = nlohmann::json::object();
    if (desc["overrides"].is_object())
      for (auto it = desc["overrides"].begin(); it != desc["overrides"].end(); ++it)
        expanded["overrides"][it.key()] = it.value();
    else
      error(where, "overrides: expected an object of path -> values");
  }
  expanded.erase("template");
  out = std::move(expanded);
  return true;
}

template <class Where>
void SceneBuilderAccess::apply_pose(SceneObject* o, const PoseValues& pose, bool clean, const Where& where) {
  std::string e;
  // A value left out for nesting too deep is reported once, by build().
  auto usable = [&](const nlohmann::json* v) -> const nlohmann::json* {
    return v && (clean || !holds_stand_in(*v)) ? v : nullptr;
  };
  if (const nlohmann::json* v = usable(pose.position)) {
    Vec3 p;
    if (json_to_vec3(*v, p, e))
      o->set_local_position(p);
    else
      error(where(), "position: " + e);
  }
  if (const nlohmann::json* v = usable(pose.rotation)) {
    Vec3 r;
    if (json_to_vec3(*v, r, e))
      o->set_local_euler_angles(r);
    else
      error(where(), "rotation: " + e);
  }
  if (const nlohmann::json* v = usable(pose.scale)) {
    Vec3 sc;
    if (json_to_vec3(*v, sc, e))
      o->set_local_scale(sc);
    else
      error(where(), "scale: " + e);
  }
  if (const nlohmann::json* v = usable(pose.tag)) {
    if (v->is_string())
      o->set_tag(v->get<std::string>());
    else
      error(where(), "tag: expected a text");
  }
  if (pose.name && pose.name->is_string()) o->set_name(pose.name->get<std::string>());
}

SceneObject* SceneBuilderAccess::build(SceneObject* parent, const std::shared_ptr<const nlohmann::json>& owner,
                                       const nlohmann::json& desc_in, const PathNode* parent_path,
                                       SceneObject* local_root, int depth) {
  // Where a fault is, "file: object path", made only when there is one: a clean load builds
  // thousands of objects and reports nothing.
  auto guessed_where = [&] {
    const std::string above = path_text(parent_path);
    std::string guess = above.empty() ? "" : above + "/";
    auto n = desc_in.is_object() ? desc_in.find("name") : desc_in.end();
    guess += desc_in.is_object() && n != desc_in.end() && n->is_string() ? n->get<std::string>() : std::string("?");
    return file_ + ": " + guess;
  };
  if (!desc_in.is_object()) {
    error(guessed_where(), holds_stand_in(desc_in) ? stand_in_message(desc_in) : "expected an object");
    return nullptr;
  }
  if (depth >= kMaxObjectDepth) {
    error(guessed_where(),
          "objects nest deeper than " + std::to_string(kMaxObjectDepth) + " levels; left out with its children");
    return nullptr;
  }
  ChainMark chain_mark(template_chain_);
  // A template instance is expanded into a document of its own, which its subtree points into;
  // anything else is read where it lies.
  std::shared_ptr<const nlohmann::json> desc_owner = owner;
  const nlohmann::json* descp = &desc_in;
  // One pass over the keys: the known ones are kept for below, the others reported in order
  // (an instance's from its expansion, after what expanding it reported).
  const nlohmann::json* at[kKeyCount] = {};
  bool unknown = false;
  auto read_keys = [&](const nlohmann::json& desc) {
    std::fill(std::begin(at), std::end(at), nullptr);
    unknown = false;
    for (auto it = desc.begin(); it != desc.end(); ++it) {
      const int k = object_key(it.key());
      if (k < 0)
        unknown = true;
      else
        at[k] = &it.value();
    }
  };
  read_keys(desc_in);
  const bool instance = at[kTemplate] != nullptr;
  const nlohmann::json* own_children = at[kChildren];
  if (instance) {
    std::shared_ptr<const nlohmann::json> expanded = expand_instance(desc_in, owner, guessed_where);
    if (!expanded) return nullptr;
    descp = expanded.get();
    desc_owner = std::move(expanded);
    read_keys(*descp);
  }
  const nlohmann::json& desc = *descp;
  const bool desc_clean = clean(desc_owner);
  if (unknown)
    for (auto it = desc.begin(); it != desc.end(); ++it)
      if (object_key(it.key()) < 0) error(guessed_where(), "unknown key \"" + it.key() + "\"");
  std::string_view name = "GameObject";
  if (const nlohmann::json* n = at[kName]; !n)
    error(guessed_where(), "object has no name");
  else if (!n->is_string())
    error(guessed_where(), "name: expected a text");
  else
    name = n->get_ref<const std::string&>();
  auto owned = std::make_unique<SceneObject>(engine_, std::string(name));
  SceneObject* o = owned.get();
  // The description as written (a template instance re-expands when copied), shared with the document.
  o->source_ = std::shared_ptr<const nlohmann::json>(owner, &desc_in);
  o->source_file_ = shared_file_;
  engine_.register_object(std::move(owned));
  o->scene_ = parent ? parent->scene_ : scene_;
  if (parent) {
    o->parent_ = parent;
    parent->children_.push_back(o);
  }
  if (const nlohmann::json* a = at[kActive]) {
    if (a->is_boolean())
      o->active_ = a->get<bool>();
    else
      error(guessed_where(), "active: expected true or false");
  }
  o->refresh_activity();
  built_.emplace_back(o, pending_.size());
  if (!desc_clean)
    for (auto it = desc.begin(); it != desc.end(); ++it) {
      const std::string_view k = it.key();
      if (k != "components" && k != "children" && holds_stand_in(it.value()))
        error(guessed_where(), it.key() + ": " + stand_in_message(it.value()));
    }
  const PathNode* path = &paths_.emplace_back(PathNode{parent_path, name});
  // The name is the one the object was made with.
  apply_pose(o, PoseValues{at[kPosition], at[kRotation], at[kScale], at[kTag], nullptr}, desc_clean, guessed_where);
  if (!local_root || instance) local_root = o;

  if (const nlohmann::json* list = at[kComponents]) {
    if (!list->is_array()) {
      error(where_of(path), "components: expected a list");
    } else {
      for (size_t i = 0; i < list->size(); ++i) {
        const auto& cs = (*list)[i];
        auto cwhere = [&] { return where_of(path) + ": components[" + std::to_string(i) + "]"; };
        // The two keys the builder reads itself, in one pass (the fields are read in finish()).
        const nlohmann::json* type = nullptr;
        const nlohmann::json* en = nullptr;
        if (cs.is_object())
          for (auto f = cs.begin(); f != cs.end() && !(type && en); ++f) {
            const std::string_view k = f.key();
            if (k == "type"sv)
              type = &f.value();
            else if (k == "enabled"sv)
              en = &f.value();
          }
        if (!type || !type->is_string()) {
          error(cwhere(), "expected an object with a \"type\"");
          continue;
        }
        const TypeInfo* ti = TypeRegistry::find(type->get_ref<const std::string&>());
        if (!ti || !ti->create) {
          error(cwhere(), "unknown component type \"" + type->get<std::string>() + "\"");
          continue;
        }
        auto comp = ti->create();
        Component* c = comp.get();
        if (en) {
          if (en->is_boolean())
            c->enabled_ = en->get<bool>();
          else
            error(cwhere(), "enabled: expected true or false");
        }
        c->object_ = o;
        o->components_.push_back(std::move(comp));
        pending_.push_back({c, ti, &cs, nullptr, local_root, path, desc_clean});
      }
    }
  }
  if (const nlohmann::json* children = at[kChildren]) {
    if (!children->is_array()) {
      error(where_of(path), "children: expected a list");
    } else {
      // Children an instance adds beside its template's come last and are written outside the
      // template, so they are not inside it when looking for a template that contains itself.
      const bool adds = instance && own_children && own_children->is_array();
      const size_t from_template = children->size() - (adds ? own_children->size() : 0);
      size_t i = 0;
      for (const auto& ch : *children) {
        if (i++ == from_template) template_chain_.resize(chain_mark.size);
        build(o, desc_owner, ch, path, local_root, depth + 1);
      }
    }
  }
  if (const nlohmann::json* ov = at[kOverrides]; ov && ov->is_object())
    for (auto it = ov->begin(); it != ov->end(); ++it)
      overrides_.push_back({o, &it.key(), &it.value(), path, desc_clean});
  return o;
}

void SceneBuilderAccess::finish() {
  // An object's pending components, in order: those after it was built that are its own.
  auto pending_of = [&](const SceneObject* target) -> std::pair<size_t, size_t> {
    auto it = std::lower_bound(built_.begin(), built_.end(), target->id(),
                               [](const auto& b, uint64_t id) { return b.first->id() < id; });
    if (it == built_.end() || it->first != target) return {0, 0};
    size_t end = it->second;
    while (end < pending_.size() && pending_[end].component->object() == target) ++end;
    return {it->second, end};
  };
  // Overrides first, so the field pass sees the values they set.
  for (auto& ov : overrides_) {
    const std::string& key = *ov.key;
    auto ov_where = [&] { return where_of(ov.where) + ": overrides[" + key + "]"; };
    SceneObject* target = key == "." ? ov.root : ov.root->find_child(key);
    if (!target) {
      error(ov_where(), "no object at \"" + key + "\" in the instance");
      continue;
    }
    const nlohmann::json& values = *ov.values;
    if (!values.is_object()) {
      error(ov_where(), "expected an object of values");
      continue;
    }
    apply_pose(target, PoseValues::of(values), ov.clean, ov_where);
    if (auto a = values.find("active"); a != values.end() && a->is_boolean()) {
      target->active_ = a->get<bool>();
      target->refresh_activity();
    }
    for (auto it = values.begin(); it != values.end(); ++it) {
      const std::string& k = it.key();
      size_t dot = k.find('.');
      if (dot == std::string::npos) {
        if (k != "active" && k != "name" && k != "tag" && k != "position" && k != "rotation" && k != "scale")
          error(ov_where(), "unknown key \"" + k + "\" (fields are written Type.field)");
        continue;
      }
      const std::string_view type = std::string_view(k).substr(0, dot), field = std::string_view(k).substr(dot + 1);
      bool found = false;
      const auto [first, end] = pending_of(target);
      for (size_t index = first; index < end; ++index) {
        PendingFields& p = pending_[index];
        if (p.component->type().name == type) {
          if (field == "enabled") {
            if (it.value().is_boolean())
              p.component->enabled_ = it.value().get<bool>();
            else
              error(ov_where(), k + ": expected true or false");
            found = true;
            break;
          }
          if (!p.overridden) p.overridden = std::make_unique<std::map<std::string, const nlohmann::json*>>();
          (*p.overridden)[std::string(field)] = &it.value();
          p.clean = p.clean && ov.clean;
          found = true;
          break;
        }
      }
      if (!found) error(ov_where(), "object has no " + std::string(type) + " for \"" + k + "\"");
    }
  }
  for (auto& p : pending_) {
    current_local_root_ = p.local_root;
    const TypeInfo& ti = p.component->type();
    auto set_field = [&](const std::string& key, const nlohmann::json& value) {
      if (std::string_view(key) == "type"sv || std::string_view(key) == "enabled"sv) return;
      const FieldInfo* f = ti.find_field(key);
      auto fwhere = [&] { return where_of(p.path) + ": " + p.type->name; };
      if (!f) {
        error(fwhere(), "unknown field \"" + key + "\"");
        return;
      }
      if (!p.clean && holds_stand_in(value)) {
        error(fwhere() + "." + key, stand_in_message(value));
        return;
      }
      std::string e;
      bool set = false;
      try {
        set = f->set(p.component, value, resolver_, e);
      } catch (const std::exception& ex) {
        // A field reader that throws is a fault of ours; the field is left as it was, the load goes on.
        e = std::string("cannot be read: ") + ex.what();
      }
      if (!set) error(fwhere() + "." + key, e);
    };
    if (!p.overridden) {
      for (auto it = p.desc->begin(); it != p.desc->end(); ++it) set_field(it.key(), it.value());
      continue;
    }
    // The description's fields and the overridden ones in one order of names, an override in place of
    // the description's own value.
    auto it = p.desc->begin();
    auto ov = p.overridden->begin();
    while (it != p.desc->end() || ov != p.overridden->end()) {
      if (ov == p.overridden->end() || (it != p.desc->end() && it.key() < ov->first)) {
        set_field(it.key(), it.value());
        ++it;
      } else {
        if (it != p.desc->end() && it.key() == ov->first) ++it;
        set_field(ov->first, *ov->second);
        ++ov;
      }
    }
  }
  current_local_root_ = nullptr;
  // The engine learns of the components only now, with their fields set.
  for (auto& p : pending_) engine_.on_component_attached(p.component);
}

bool SceneLoader::read_json_file(const std::string& path, nlohmann::json& out, std::string& error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    error = path + ": file not found or unreadable";
    return false;
  }
  std::stringstream ss;
  ss << f.rdbuf();
  // The parser itself never recurses, but copies, comparisons and the builder do: lists and
  // objects past the cap are cut off right after parsing, and the one at the cap that held them
  // becomes kTooDeep, which the builder reports with the object and field it belongs to. (A
  // callback that drops them while parsing makes the parser quadratic in the length of a list.)
  std::string text = ss.str();
  // A number no double holds (1e309) stops the parser; it becomes a stand-in text and the parse is
  // tried again, so the builder reports it at its field. A bounded number of them; then the file
  // is refused like any other text that is not JSON.
  for (int overflows = 0;; ++overflows) {
    try {
      out = nlohmann::json::parse(text);
      cap_value_depth(out, 0);
      break;
    } catch (const nlohmann::json::exception& e) {
      ErrorFinder at;
      if (overflows < 64 && e.id == 406 && !nlohmann::json::sax_parse(text, &at) && at.code == 406 &&
          at.position >= at.token.size() &&
          text.compare(at.position - at.token.size(), at.token.size(), at.token) == 0) {
        const std::string stand_in = "\"\\u0001number out of range: " + at.token + " does not fit a double\\u0001\"";
        text.replace(at.position - at.token.size(), at.token.size(), stand_in);
        continue;
      }
      error = path + ": not valid JSON: " + e.what();
      return false;
    }
  }
  return true;
}

std::vector<SceneObject*> SceneLoader::build_scene(Engine& engine, Scene& scene,
                                                   const std::shared_ptr<const nlohmann::json>& doc,
                                                   const std::string& file, std::vector<std::string>& errors) {
  std::vector<SceneObject*> roots;
  if (!doc->is_object() || !doc->contains("objects") || !(*doc)["objects"].is_array()) {
    errors.push_back(file + ": a scene is an object with an \"objects\" list");
    return roots;
  }
  SceneBuilderAccess b(engine, &scene, file, errors);
  b.keep_expansions = true;
  const PathNode* top = b.top("");
  for (const auto& desc : (*doc)["objects"]) {
    if (SceneObject* o = b.build(nullptr, doc, desc, top, nullptr, 0)) {
      scene.roots.push_back(o);
      roots.push_back(o);
    }
  }
  b.finish();
  return roots;
}

SceneObject* SceneLoader::build_object(Engine& engine, Scene* scene, SceneObject* parent,
                                       const std::shared_ptr<const nlohmann::json>& desc, const std::string& file,
                                       std::vector<std::string>& errors) {
  SceneBuilderAccess b(engine, scene, file, errors);
  SceneObject* o = b.build(parent, desc, *desc, b.top(parent ? parent->path() : ""), nullptr, 0);
  if (o && !parent && scene) scene->roots.push_back(o);
  b.finish();
  return o;
}

}  // namespace platform
