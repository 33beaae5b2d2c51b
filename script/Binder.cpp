/*
 * Drives one compile: sets up the system unit, creates the built-in units and the host
 * registrations, compiles each prelude into its built-in unit, then parses the main text and binds
 * it either as a unit or as a program. Units named in uses lists are found through env.findUnit
 * and bound recursively by compileUnit, which saves and restores the routine context and scope
 * around the nested bind. A unit's busy flag is set while it is being bound, so a use that reaches
 * it again is reported as circular. Each bound unit adds its initialization block to prog.inits,
 * so used units come before the unit that uses them.
 */
#include "script/Binder.h"

#include <algorithm>

#include "script/BinderImpl.h"
#include "script/Parser.h"

namespace orv::script {

// The file gets a diagnostics id that locations carry; the preprocessor, with the environment's
// include and directive hooks, feeds the parser directly.
std::unique_ptr<AstModule> Binder::Impl::parse(const std::string& text, const std::string& shownName) {
  int32_t id = diag.addFile(shownName);
  Preprocessor pp(diag, env.include, env.directive);
  pp.start(text, id);
  Parser p(pp, diag);
  return p.parseModule();
}

void Binder::Impl::useUnits(const std::vector<AstUse>& uses, Scope& s) {
  for (const AstUse& u : uses) {
    std::string l = lower(u.name);
    // Units are keyed by lower-cased name, so a unit is found whatever case the uses clause writes
    // it in.
    auto it = units.find(l);
    if (it != units.end()) {
      UnitInfo* ui = it->second.get();
      if (ui->busy) {
        error(u.loc, "Circular unit reference to '" + u.name + "'");
        continue;
      }
      // A built-in unit (one in builtinOrder) is never added to a scope's uses list; any other
      // known unit is added without being compiled again.
      if (std::find(builtinOrder.begin(), builtinOrder.end(), ui) == builtinOrder.end()) s.uses.push_back(ui);
      continue;
    }
    UnitSource src;
    std::string why;
    // A missing findUnit hook counts as "not found"; the hook's own message replaces the default
    // one when it gives one.
    if (!env.findUnit || !env.findUnit(u.name, src, why)) {
      error(u.loc, why.empty() ? "File not found: '" + u.name + "'" : why);
      continue;
    }
    // unitDepth counts the compileUnit calls nested inside one another here; at kMaxUnitDepth the
    // unit is reported and skipped, which bounds the recursion.
    if (unitDepth >= kMaxUnitDepth) {
      error(u.loc, "Units used too deeply: '" + u.name + "'");
      continue;
    }
    // The unit is registered before it is compiled, so a use of it from inside its own uses finds
    // it busy.
    UnitInfo* ui = makeUnit(u.name);
    ++unitDepth;
    compileUnit(ui, src);
    --unitDepth;
    s.uses.push_back(ui);
  }
}

// Binds a parsed unit into u: both sections with their uses lists, then its initialization and
// finalization blocks.
void Binder::Impl::bindUnitBody(UnitInfo* u, AstModule& ast) {
  std::vector<SP> inits;
  u->iface.parent = nullptr;
  scope = &u->iface;
  useUnits(ast.uses, u->iface);
  scope = &u->iface;
  bindDecls(ast.iface, u->iface, &inits, true);
  // The implementation scope's parent is the interface, so the implementation sees interface names
  // without a uses entry.
  u->impl.parent = &u->iface;
  scope = &u->impl;
  useUnits(ast.implUses, u->impl);
  scope = &u->impl;
  bindDecls(ast.impl, u->impl, &inits, false);
  // interface routines and methods must have bodies
  for (auto& [n, sym] : u->iface.syms)
    if (sym.k == Sym::Routines)
      for (Routine* r : sym.routines)
        if (!r->defined && !r->isHost()) error(r->loc, "Unsatisfied forward or external declaration: '" + r->name + "'");
  // Initializers gathered from both sections' declarations run first, then the initialization
  // section's statements; a statement that binds to null is left out.
  auto initBlock = std::make_unique<Block>();
  for (auto& i : inits) initBlock->list.push_back(std::move(i));
  if (ast.init)
    for (auto& st : ast.init->body)
      if (SP x = bindStmt(st.get())) initBlock->list.push_back(std::move(x));
  prog.inits.push_back(std::move(initBlock));
  if (ast.fin) prog.fins.push_back(block(ast.fin->body));
}

void Binder::Impl::compileUnit(UnitInfo* ui, const UnitSource& src) {
  ui->busy = true;
  if (env.moduleStarted) env.moduleStarted(ui->name);
  auto ast = parse(src.text, src.shownName);
  int errorsBefore = int(diag.count());
  (void)errorsBefore;
  // A file that is not a unit is reported and then bound anyway.
  if (!ast->isUnit) error(ast->loc, "'unit' expected in '" + src.shownName + "'");
  FnCtx* savedFn = fn;
  Scope* savedScope = scope;
  // The unit binds at the top level even when a routine's uses triggered it; fn and scope are
  // restored afterwards.
  fn = nullptr;
  bindUnitBody(ui, *ast);
  // The tree is kept alive, because parameter defaults are bound again from their syntax at every
  // call (see bindParams).
  tt.asts.push_back(std::move(ast));
  fn = savedFn;
  scope = savedScope;
  ui->busy = false;
  ui->done = true;
  // The hook is told the name on top of unitStack again, so that it reports the module that
  // resumes.
  if (env.moduleStarted && !unitStack.empty()) env.moduleStarted(unitStack.back());
}

// Runs after all binding; it checks every non-host class in the type table, including those from
// units.
void Binder::Impl::checkClassBodies() {
  for (auto& c : tt.classes) {
    if (c->isHost) continue;
    for (auto& [n, ms] : c->methods)
      for (Routine* r : ms)
        if (!r->defined && !r->isAbstract && !r->isHost() && r->decl)
          error(r->loc, "Unsatisfied forward or external declaration: '" + c->name + "." + r->name + "'");
  }
}

void Binder::Impl::compile(const std::string& moduleName, const std::string& text) {
  setupSystem();
  for (const auto& n : env.builtinUnits) {
    // A built-in unit that already exists is kept; the new ones need no source and are marked done
    // at once.
    if (units.count(lower(n))) continue;
    UnitInfo* u = makeUnit(n);
    u->done = true;
    builtinOrder.push_back(u);
  }
  scope = &regScope;
  materializeRegistrations();
  for (const auto& [name, src] : env.preludes) {
    // units[...] creates an entry for a name that is missing, so each prelude must name a unit
    // that already exists; done stays false until compileUnit finishes it.
    UnitInfo* u = units[lower(name)].get();
    u->done = false;
    // the prelude's declarations go into the unit's own interface, beside its registrations
    compileUnit(u, UnitSource{src, name});
  }
  int preludeErrors = int(diag.count());
  // Any error in the run-time units stops the compile before the main text is parsed.
  if (preludeErrors) return;
  resolveHostRoutinesAgain();
  if (auto su = units.find("sysutils"); su != units.end())
    if (Sym* fs = su->second->iface.find("formatsettings"); fs && fs->k == Sym::Var) prog.formatSettingsSlot = fs->slot;
  unitStack.push_back(moduleName);
  if (env.moduleStarted) env.moduleStarted(moduleName);
  auto ast = parse(text, moduleName);
  if (diag.count() > 0) return;  // syntax errors: binding would only add follow-on errors
  if (ast->isUnit) {
    // A unit given as the main text is bound directly from its parsed tree; a nameless one takes
    // moduleName.
    UnitInfo* u = makeUnit(ast->name.empty() ? moduleName : ast->name);
    // compile the unit text already parsed
    u->busy = true;
    fn = nullptr;
    bindUnitBody(u, *ast);
    u->busy = false;
  } else {
    // The program's scope is local to this branch, so scope is cleared at the end rather than left
    // pointing at it.
    Scope main;
    main.parent = nullptr;
    fn = nullptr;
    scope = &main;
    useUnits(ast->uses, main);
    if (env.moduleStarted) env.moduleStarted(moduleName);
    scope = &main;
    std::vector<SP> inits;
    bindDecls(ast->impl, main, &inits, false);
    auto mainBlock = std::make_unique<Block>();
    for (auto& i : inits) mainBlock->list.push_back(std::move(i));
    if (ast->init)
      for (auto& st : ast->init->body)
        if (SP x = bindStmt(st.get())) mainBlock->list.push_back(std::move(x));
    prog.inits.push_back(std::move(mainBlock));
    for (auto& [n, sym] : main.syms)
      if (sym.k == Sym::Routines)
        for (Routine* r : sym.routines)
          if (!r->defined && !r->isHost()) error(r->loc, "Unsatisfied forward or external declaration: '" + r->name + "'");
    scope = nullptr;
  }
  checkClassBodies();
  tt.asts.push_back(std::move(ast));
}

Binder::Binder(Diagnostics& diag, Program& prog, Env env) : impl_(std::make_unique<Impl>(diag, prog, std::move(env))) {}
Binder::~Binder() = default;
void Binder::compile(const std::string& moduleName, const std::string& text) { impl_->compile(moduleName, text); }

}  // namespace orv::script
