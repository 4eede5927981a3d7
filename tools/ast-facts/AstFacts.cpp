// ge-ast-facts: reads one translation unit with clang and writes, as JSON
// lines, the facts the ownership and load-reach checks judge
// (tools/check_weak_members.py, check_stored_work.py, check_load_scopes.py):
//
//   {"k":"ref", ...}    a class derived from ge::Ref (at any depth)
//   {"k":"field", ...}  a data member whose type points or refers to a class
//                       (through aliases, arrays, containers, pairs, ...),
//                       with the names of the classes it reaches
//   {"k":"work", ...}   a lambda, a std::bind or a std::thread: what it
//                       captures and where the callable goes
//   {"k":"keeps", ...}  where a function's callable parameter goes
//   {"k":"fn", ...}     a function definition: what it calls, whether it
//                       opens a load scope, which file reads it makes
//
// Only declarations in files under --under (relative to --root) are
// reported; a batch file that includes several sources is attributed to
// the real files by source location. The depfile lists every file read, so
// a build step per translation unit runs again only when one changed.
//
//   ge-ast-facts --root DIR --under SUBDIR... -o FACTS --depfile DEP -- COMPILER ARGS...
#include <clang/AST/ASTConsumer.h>
#include <clang/AST/ParentMapContext.h>
#include <clang/AST/RecursiveASTVisitor.h>
#include <clang/Basic/SourceManager.h>
#include <clang/Frontend/CompilerInstance.h>
#include <clang/Frontend/FrontendAction.h>
#include <clang/Tooling/Tooling.h>
#include <llvm/Support/FileSystem.h>
#include <llvm/Support/JSON.h>
#include <llvm/Support/raw_ostream.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace clang;

namespace {

struct Options {
    std::string root;
    std::vector<std::string> under;
    std::string output;
    std::string depfile;
    std::vector<std::string> command;
};

std::string qualifiedName(const NamedDecl* decl) { return decl ? decl->getQualifiedNameAsString() : std::string(); }

const std::set<std::string>& storingMethods() {
    static const std::set<std::string> names = {"push_back",  "emplace_back", "push_front", "emplace_front",
                                                "push",       "emplace",      "insert",     "emplace_hint",
                                                "try_emplace", "insert_or_assign"};
    return names;
}

// Holders: what keeps (or names weakly) an engine object, and the engine's
// retaining containers.
const std::set<std::string>& holderRecords() {
    static const std::set<std::string> names = {"ge::RefPtr", "ge::WeakRef", "ge::Vector", "ge::Map",
                                                "std::shared_ptr", "std::weak_ptr"};
    return names;
}

bool isStdFunction(QualType type) {
    type = type.getNonReferenceType().getCanonicalType();
    if (const auto* record = type->getAsCXXRecordDecl()) return qualifiedName(record) == "std::function";
    return false;
}

class Collector {
public:
    Collector(ASTContext& context, const Options& options) : _context(context), _options(options) {
        llvm::SmallString<256> real;
        if (!llvm::sys::fs::real_path(options.root, real)) _root = std::string(real.str());
        else _root = options.root;
        if (!_root.empty() && _root.back() != '/') _root += '/';
    }

    // The project-relative path of the file a location is in, or "" when
    // it is outside the folders looked at.
    std::string projectFile(SourceLocation location) {
        const SourceManager& sources = _context.getSourceManager();
        if (location.isInvalid()) return {};
        location = sources.getExpansionLoc(location);
        const FileID file = sources.getFileID(location);
        auto cached = _files.find(file);
        if (cached != _files.end()) return cached->second;
        std::string result;
        if (const FileEntry* entry = sources.getFileEntryForID(file)) {
            llvm::SmallString<256> real;
            std::string path = std::string(entry->tryGetRealPathName());
            if (path.empty()) path = std::string(entry->getName());
            if (!llvm::sys::fs::real_path(path, real)) path = std::string(real.str());
            if (path.compare(0, _root.size(), _root) == 0) {
                std::string relative = path.substr(_root.size());
                for (const std::string& folder : _options.under) {
                    if (folder == "." || relative.compare(0, folder.size() + 1, folder + "/") == 0) {
                        result = relative;
                        break;
                    }
                }
            }
        }
        _files.emplace(file, result);
        return result;
    }

    unsigned lineOf(SourceLocation location) {
        return _context.getSourceManager().getExpansionLineNumber(location);
    }

    bool isRefDerived(const CXXRecordDecl* record, int depth = 0) {
        if (!record || depth > 32) return false;
        record = record->getDefinition();
        if (!record) return false;
        auto known = _refDerived.find(record);
        if (known != _refDerived.end()) return known->second;
        bool derived = qualifiedName(record) == "ge::Ref";
        if (!derived) {
            for (const CXXBaseSpecifier& base : record->bases()) {
                if (isRefDerived(base.getType()->getAsCXXRecordDecl(), depth + 1)) {
                    derived = true;
                    break;
                }
            }
        }
        _refDerived[record] = derived;
        return derived;
    }

    // The classes a type points or refers to, through arrays, aliases and
    // the type arguments of templates (containers, pairs, tuples, optional
    // values), but not through holders or function signatures.
    void pointees(QualType type, std::set<std::string>& out, int depth = 0) {
        if (type.isNull() || depth > 12) return;
        type = type.getCanonicalType();
        if (const auto* pointer = type->getAs<PointerType>()) return pointee(pointer->getPointeeType(), out, depth);
        if (const auto* reference = type->getAs<ReferenceType>())
            return pointee(reference->getPointeeType(), out, depth);
        if (const ArrayType* array = _context.getAsArrayType(type)) return pointees(array->getElementType(), out, depth + 1);
        if (const auto* record = type->getAsCXXRecordDecl()) return templateArguments(record, out, depth);
        if (const auto* special = type->getAs<TemplateSpecializationType>()) {
            const TemplateDecl* pattern = special->getTemplateName().getAsTemplateDecl();
            if (pattern && holderRecords().count(qualifiedName(pattern))) return;
            for (const TemplateArgument& argument : special->template_arguments()) argumentPointees(argument, out, depth);
        }
    }

    // What a holder type holds: "ref" (RefPtr, WeakRef), "token" (a shared
    // or weak pointer: a liveness token), or "".
    static std::string holderKind(QualType type) {
        type = type.getNonReferenceType().getCanonicalType();
        const auto* record = type->getAsCXXRecordDecl();
        if (!record) return {};
        const std::string name = qualifiedName(record);
        if (name == "ge::RefPtr" || name == "ge::WeakRef") return "ref";
        if (name == "std::shared_ptr" || name == "std::weak_ptr") return "token";
        return {};
    }

    ASTContext& context() { return _context; }

private:
    void pointee(QualType type, std::set<std::string>& out, int depth) {
        type = type.getCanonicalType();
        if (const auto* record = type->getAsCXXRecordDecl()) {
            if (record->isLambda()) return;
            out.insert(qualifiedName(record));
            return templateArguments(record, out, depth);
        }
        pointees(type, out, depth + 1);
    }

    void templateArguments(const CXXRecordDecl* record, std::set<std::string>& out, int depth) {
        const auto* special = dyn_cast<ClassTemplateSpecializationDecl>(record);
        if (!special || holderRecords().count(qualifiedName(record))) return;
        for (const TemplateArgument& argument : special->getTemplateArgs().asArray())
            argumentPointees(argument, out, depth);
    }

    void argumentPointees(const TemplateArgument& argument, std::set<std::string>& out, int depth) {
        if (argument.getKind() == TemplateArgument::Type) pointees(argument.getAsType(), out, depth + 1);
        if (argument.getKind() == TemplateArgument::Pack)
            for (const TemplateArgument& inner : argument.pack_elements()) argumentPointees(inner, out, depth);
    }

    ASTContext& _context;
    const Options& _options;
    std::string _root;
    std::map<FileID, std::string> _files;
    std::map<const CXXRecordDecl*, bool> _refDerived;
};

llvm::json::Array toArray(const std::set<std::string>& names) {
    llvm::json::Array array;
    for (const std::string& name : names) array.push_back(name);
    return array;
}

// The identity of a function across translation units: its qualified name
// and its parameter types, of the template it was made from if any.
const FunctionDecl* patternOf(const FunctionDecl* function) {
    if (const FunctionDecl* pattern = function->getTemplateInstantiationPattern()) function = pattern;
    return function->getCanonicalDecl();
}

std::string functionId(const FunctionDecl* function) {
    function = patternOf(function);
    std::string id = qualifiedName(function) + "(";
    for (unsigned i = 0; i < function->getNumParams(); ++i) {
        if (i) id += ",";
        id += function->getParamDecl(i)->getType().getCanonicalType().getAsString();
    }
    return id + ")";
}

// Finds the uses of one variable in a body.
class UseFinder : public RecursiveASTVisitor<UseFinder> {
public:
    explicit UseFinder(const ValueDecl* variable) : _variable(variable) {}
    bool shouldVisitLambdaBody() const { return true; }
    bool VisitDeclRefExpr(DeclRefExpr* reference) {
        if (reference->getDecl() == _variable) uses.push_back(reference);
        return true;
    }
    std::vector<const DeclRefExpr*> uses;

private:
    const ValueDecl* _variable;
};

// Where a callable goes: the places that keep it ("member:NAME",
// "store:push_back", "call:ID#i", "name:NAME#i", "thread", "global:NAME",
// "return"); none when it is only called or handed to a function that runs
// it before returning (a standard algorithm).
class Destinations {
public:
    explicit Destinations(Collector& collector) : _collector(collector), _context(collector.context()) {}

    void of(const Expr* expression, std::set<std::string>& out) {
        std::set<const VarDecl*> followed;
        walk(DynTypedNode::create(*expression), out, followed, 0);
    }

private:
    static bool isTransparentConstruct(const CXXConstructExpr* construct) {
        const CXXConstructorDecl* constructor = construct->getConstructor();
        if (!constructor) return false;
        if (constructor->isCopyOrMoveConstructor()) return true;
        const std::string name = qualifiedName(constructor->getParent());
        return name == "std::function" || name == "std::packaged_task";
    }

    static bool isStdPassThrough(const FunctionDecl* function) {
        const std::string name = qualifiedName(function);
        return name == "std::move" || name == "std::forward" || name == "std::bind" || name == "std::bind_front" ||
               name == "std::ref" || name == "std::cref";
    }

    void followVariable(const VarDecl* variable, std::set<std::string>& out, std::set<const VarDecl*>& followed,
                        int depth) {
        if (!followed.insert(variable).second) return;
        if (variable->isInitCapture()) {
            for (const DynTypedNode& parent : _context.getParents(*variable)) walkParent(parent, out, followed, depth);
            return;
        }
        if (!variable->hasLocalStorage()) {
            out.insert("global:" + variable->getNameAsString());
            return;
        }
        const auto* function = dyn_cast_or_null<FunctionDecl>(variable->getParentFunctionOrMethod());
        if (!function || !function->getBody()) return;
        UseFinder finder(variable);
        finder.TraverseStmt(function->getBody());
        if (const auto* constructor = dyn_cast<CXXConstructorDecl>(function))
            for (const CXXCtorInitializer* init : constructor->inits()) finder.TraverseStmt(init->getInit());
        for (const DeclRefExpr* use : finder.uses) walk(DynTypedNode::create(*use), out, followed, depth + 1);
    }

    void assigned(const Expr* target, std::set<std::string>& out, std::set<const VarDecl*>& followed, int depth) {
        target = target->IgnoreParenImpCasts();
        if (const auto* reference = dyn_cast<DeclRefExpr>(target)) {
            if (const auto* variable = dyn_cast<VarDecl>(reference->getDecl())) {
                if (variable->hasLocalStorage() && !variable->getType()->isReferenceType())
                    return followVariable(variable, out, followed, depth);
                out.insert("global:" + variable->getNameAsString());
                return;
            }
        }
        if (const auto* member = dyn_cast<MemberExpr>(target)) {
            out.insert("member:" + member->getMemberDecl()->getNameAsString());
            return;
        }
        if (const auto* call = dyn_cast<CXXOperatorCallExpr>(target)) {
            if (call->getNumArgs() > 0) {
                const Expr* base = call->getArg(0)->IgnoreParenImpCasts();
                if (const auto* member = dyn_cast<MemberExpr>(base)) {
                    out.insert("member:" + member->getMemberDecl()->getNameAsString());
                    return;
                }
                if (const auto* reference = dyn_cast<DeclRefExpr>(base)) {
                    out.insert("member:" + reference->getDecl()->getNameAsString());
                    return;
                }
            }
        }
        out.insert("member:?");
    }

    void called(const Expr* callee, const FunctionDecl* function, unsigned index, std::set<std::string>& out,
                const DynTypedNode& node, std::set<const VarDecl*>& followed, int depth) {
        if (function) {
            const std::string name = function->getNameAsString();
            const std::string qualified = qualifiedName(function);
            if (isStdPassThrough(function)) return walk(node, out, followed, depth + 1);
            if (isa<CXXMethodDecl>(function) && storingMethods().count(name)) {
                out.insert("store:" + name);
                return;
            }
            if (qualified == "std::async") {
                out.insert("thread");
                return;
            }
            if (function->isInStdNamespace()) return;
            if (const auto* method = dyn_cast<CXXMethodDecl>(function)) {
                if (method->getOverloadedOperator() == OO_Equal) return;
            }
            out.insert("call:" + functionId(function) + "#" + std::to_string(index));
            return;
        }
        // A call in a template, not yet resolved: judged by its name.
        std::string name;
        if (const auto* unresolved = dyn_cast_or_null<OverloadExpr>(callee)) name = unresolved->getName().getAsString();
        else if (const auto* dependent = dyn_cast_or_null<CXXDependentScopeMemberExpr>(callee))
            name = dependent->getMember().getAsString();
        if (name.empty()) return;
        if (storingMethods().count(name)) out.insert("store:" + name);
        else if (name == "move" || name == "forward") walk(node, out, followed, depth + 1);
        else out.insert("name:" + name + "#" + std::to_string(index));
    }

    // A factory handed a member function and the arguments it forwards to
    // it (createWith<T>(&T::init, args...)): an argument after the member
    // function goes to that function's parameter of the same rank.
    static void forwardedTo(const CallExpr* call, unsigned index, std::set<std::string>& out) {
        for (unsigned i = 0; i < index; ++i) {
            const auto* address = dyn_cast<UnaryOperator>(call->getArg(i)->IgnoreParenImpCasts());
            if (!address || address->getOpcode() != UO_AddrOf) continue;
            const auto* reference = dyn_cast<DeclRefExpr>(address->getSubExpr()->IgnoreParenImpCasts());
            const auto* method = reference ? dyn_cast<CXXMethodDecl>(reference->getDecl()) : nullptr;
            if (method && index - i - 1 < method->getNumParams())
                out.insert("call:" + functionId(method) + "#" + std::to_string(index - i - 1));
        }
    }

    void walk(const DynTypedNode& node, std::set<std::string>& out, std::set<const VarDecl*>& followed, int depth) {
        if (depth > 24) return;
        for (const DynTypedNode& parent : _context.getParents(node)) {
            // The expression is the argument of the parent's call, or its
            // operand: what the parent does with it decides.
            if (const auto* call = parent.get<CallExpr>()) {
                const Expr* child = node.get<Expr>();
                if (child && call->getCallee() == child) continue;  // called where it is
                unsigned index = 0;
                bool found = false;
                for (unsigned i = 0; i < call->getNumArgs(); ++i) {
                    if (call->getArg(i) == child) {
                        index = i;
                        found = true;
                    }
                }
                if (!found) continue;
                if (const auto* op = dyn_cast<CXXOperatorCallExpr>(call)) {
                    if (op->getOperator() == OO_Equal && index == 1) {
                        assigned(op->getArg(0), out, followed, depth);
                        continue;
                    }
                    if (op->getOperator() == OO_Call) continue;
                    if (isa_and_nonnull<CXXMethodDecl>(op->getDirectCallee()) && index > 0) --index;
                }
                called(call->getCallee()->IgnoreParenImpCasts(), call->getDirectCallee(), index, out, parent,
                       followed, depth);
                forwardedTo(call, index, out);
                continue;
            }
            walkParent(parent, out, followed, depth, &node);
        }
    }

    void walkParent(const DynTypedNode& parent, std::set<std::string>& out, std::set<const VarDecl*>& followed,
                    int depth, const DynTypedNode* child = nullptr) {
        if (const auto* construct = parent.get<CXXConstructExpr>()) {
            const std::string name = qualifiedName(construct->getConstructor()->getParent());
            if (name == "std::thread" || name == "std::jthread") {
                out.insert("thread");
                return;
            }
            if (isTransparentConstruct(construct)) return walk(parent, out, followed, depth + 1);
            unsigned index = 0;
            const Expr* expression = child ? child->get<Expr>() : nullptr;
            for (unsigned i = 0; i < construct->getNumArgs(); ++i)
                if (construct->getArg(i) == expression) index = i;
            if (construct->getConstructor()->isInStdNamespace()) return walk(parent, out, followed, depth + 1);
            out.insert("call:" + functionId(construct->getConstructor()) + "#" + std::to_string(index));
            return;
        }
        if (const auto* binary = parent.get<BinaryOperator>()) {
            if (binary->getOpcode() == BO_Assign && child && binary->getRHS() == child->get<Expr>())
                assigned(binary->getLHS(), out, followed, depth);
            if (binary->getOpcode() == BO_Comma) walk(parent, out, followed, depth + 1);
            return;
        }
        if (const auto* variable = parent.get<VarDecl>()) {
            if (isa<ParmVarDecl>(variable)) return;
            return followVariable(variable, out, followed, depth);
        }
        if (const auto* field = parent.get<FieldDecl>()) {
            out.insert("member:" + field->getNameAsString());
            return;
        }
        if (const auto* init = parent.get<CXXCtorInitializer>()) {
            if (const FieldDecl* field = init->getMember()) out.insert("member:" + field->getNameAsString());
            return;
        }
        if (parent.get<ReturnStmt>()) {
            out.insert("return");
            return;
        }
        if (const auto* lambda = parent.get<LambdaExpr>()) {
            // A capture's initialiser: the callable goes where the lambda goes.
            const Expr* expression = child ? child->get<Expr>() : nullptr;
            if (!expression) return walk(parent, out, followed, depth + 1);
            for (const Expr* init : lambda->capture_inits())
                if (init == expression) return walk(parent, out, followed, depth + 1);
            return;
        }
        if (parent.get<ImplicitCastExpr>() || parent.get<ParenExpr>() || parent.get<MaterializeTemporaryExpr>() ||
            parent.get<CXXBindTemporaryExpr>() || parent.get<ExprWithCleanups>() || parent.get<CXXFunctionalCastExpr>() ||
            parent.get<InitListExpr>() || parent.get<ConditionalOperator>() || parent.get<CStyleCastExpr>() ||
            parent.get<CXXStaticCastExpr>() || parent.get<CXXStdInitializerListExpr>() ||
            parent.get<CXXUnresolvedConstructExpr>() || parent.get<ParenListExpr>() || parent.get<UnaryOperator>()) {
            return walk(parent, out, followed, depth + 1);
        }
    }

    Collector& _collector;
    ASTContext& _context;
};

class FactsVisitor : public RecursiveASTVisitor<FactsVisitor> {
public:
    FactsVisitor(Collector& collector, llvm::raw_ostream& out)
        : _collector(collector), _destinations(collector), _out(out) {}

    bool shouldVisitLambdaBody() const { return true; }
    bool shouldVisitTemplateInstantiations() const { return false; }

    bool VisitCXXRecordDecl(CXXRecordDecl* record) {
        if (!record->isThisDeclarationADefinition() || record->isLambda()) return true;
        const std::string file = _collector.projectFile(record->getLocation());
        if (file.empty() || !_collector.isRefDerived(record)) return true;
        emit(llvm::json::Object{{"k", "ref"}, {"n", qualifiedName(record)}});
        return true;
    }

    bool VisitFieldDecl(FieldDecl* field) {
        const auto* record = dyn_cast<CXXRecordDecl>(field->getParent());
        if (!record || record->isLambda() || record->isLocalClass()) return true;
        reportMember(field, field->getType(), record);
        return true;
    }

    bool VisitVarDecl(VarDecl* variable) {
        if (!variable->isStaticDataMember()) return true;
        const auto* record = dyn_cast<CXXRecordDecl>(variable->getDeclContext());
        if (!record || record->isLocalClass()) return true;
        if (variable->getPreviousDecl()) return true;  // reported at its declaration in the class
        reportMember(variable, variable->getType(), record);
        return true;
    }

    bool VisitLambdaExpr(LambdaExpr* lambda) {
        const std::string file = _collector.projectFile(lambda->getBeginLoc());
        if (file.empty() || lambda->capture_size() == 0) return true;
        llvm::json::Array captures;
        bool capturesThis = false;
        for (const LambdaCapture& capture : lambda->captures()) {
            if (capture.capturesThis()) {
                if (capture.getCaptureKind() == LCK_This) capturesThis = true;
                continue;
            }
            if (!capture.capturesVariable()) continue;
            const auto* variable = dyn_cast<VarDecl>(capture.getCapturedVar());
            if (!variable) continue;
            const bool byReference = capture.getCaptureKind() == LCK_ByRef;
            const Expr* init = variable->getInit();
            captures.push_back(describe(variable->getNameAsString(), variable->getType(), init, byReference,
                                        variable->isInitCapture() || variable->hasLocalStorage()));
        }
        emitWork("lambda", lambda, file, capturesThis, std::move(captures));
        return true;
    }

    bool VisitCallExpr(CallExpr* call) {
        const FunctionDecl* callee = call->getDirectCallee();
        if (!callee || call->getNumArgs() < 2) return true;
        const std::string name = qualifiedName(callee);
        if (name != "std::bind" && name != "std::bind_front" && name != "std::async") return true;
        const std::string file = _collector.projectFile(call->getBeginLoc());
        if (file.empty()) return true;
        boundArguments(name == "std::async" ? "thread" : "bind", call, file, call->arguments());
        return true;
    }

    bool VisitCXXConstructExpr(CXXConstructExpr* construct) {
        const std::string name = qualifiedName(construct->getConstructor()->getParent());
        if ((name != "std::thread" && name != "std::jthread") || construct->getNumArgs() < 2) return true;
        const std::string file = _collector.projectFile(construct->getBeginLoc());
        if (file.empty()) return true;
        boundArguments("thread", construct, file, construct->arguments());
        return true;
    }

    bool VisitFunctionDecl(FunctionDecl* function) {
        if (!function->doesThisDeclarationHaveABody() || function->isImplicit()) return true;
        const std::string file = _collector.projectFile(function->getLocation());
        if (file.empty()) return true;
        if (const auto* method = dyn_cast<CXXMethodDecl>(function))
            if (method->getParent()->isLambda()) return true;  // a lambda's body is its function's
        describeFunction(function, file);
        return true;
    }

private:
    void emit(llvm::json::Object object) { _out << llvm::json::Value(std::move(object)) << "\n"; }

    void reportMember(const ValueDecl* member, QualType type, const CXXRecordDecl* record) {
        const std::string file = _collector.projectFile(member->getLocation());
        if (file.empty()) return;
        std::set<std::string> names;
        _collector.pointees(type, names);
        if (names.empty()) return;
        emit(llvm::json::Object{{"k", "field"},
                                {"f", file},
                                {"l", _collector.lineOf(member->getLocation())},
                                {"c", qualifiedName(record)},
                                {"n", member->getNameAsString()},
                                {"t", type.getAsString()},
                                {"p", toArray(names)}});
    }

    // What one captured value is: its name, whether by reference, the
    // classes it points to, and, for a holder, what it holds.
    llvm::json::Object describe(const std::string& name, QualType type, const Expr* init, bool byReference,
                                bool local) {
        std::set<std::string> names;
        _collector.pointees(type, names);
        llvm::json::Object capture{{"n", name}, {"p", toArray(names)}};
        if (byReference && local) capture["ref"] = true;
        const std::string hold = Collector::holderKind(type);
        if (!hold.empty()) {
            capture["hold"] = hold;
            capture["of"] = toArray(referencedIn(init));
        }
        return capture;
    }

    static std::set<std::string> referencedIn(const Expr* expression) {
        struct Finder : RecursiveASTVisitor<Finder> {
            std::set<std::string> names;
            bool VisitDeclRefExpr(DeclRefExpr* reference) {
                names.insert(reference->getDecl()->getNameAsString());
                return true;
            }
            bool VisitCXXThisExpr(CXXThisExpr*) {
                names.insert("this");
                return true;
            }
        } finder;
        if (expression) finder.TraverseStmt(const_cast<Expr*>(expression));
        return finder.names;
    }

    template <typename Arguments>
    void boundArguments(const char* kind, const Expr* expression, const std::string& file, Arguments arguments) {
        llvm::json::Array captures;
        bool capturesThis = false;
        unsigned index = 0;
        for (const Expr* argument : arguments) {
            if (index++ == 0) continue;  // the callable itself
            const Expr* bare = argument->IgnoreParenImpCasts();
            while (const auto* cast = dyn_cast<ExplicitCastExpr>(bare)) bare = cast->getSubExpr()->IgnoreParenImpCasts();
            if (isa<CXXThisExpr>(bare)) {
                capturesThis = true;
                continue;
            }
            std::string name = "argument " + std::to_string(index - 1);
            const Expr* init = nullptr;
            if (const auto* reference = dyn_cast<DeclRefExpr>(bare)) {
                name = reference->getDecl()->getNameAsString();
                if (const auto* variable = dyn_cast<VarDecl>(reference->getDecl())) init = variable->getInit();
            }
            captures.push_back(describe(name, argument->getType(), init ? init : argument, false, true));
        }
        emitWork(kind, expression, file, capturesThis, std::move(captures));
    }

    void emitWork(const char* kind, const Expr* expression, const std::string& file, bool capturesThis,
                  llvm::json::Array captures) {
        if (!capturesThis && captures.empty()) return;
        std::set<std::string> sinks;
        if (std::string(kind) == "thread") sinks.insert("thread");
        else _destinations.of(expression, sinks);
        const FunctionDecl* function = enclosingFunction(expression);
        llvm::json::Object object{{"k", "work"},
                                  {"w", kind},
                                  {"f", file},
                                  {"l", _collector.lineOf(expression->getBeginLoc())},
                                  {"fn", function ? qualifiedName(function) : std::string()},
                                  {"this", capturesThis},
                                  {"c", std::move(captures)},
                                  {"s", toArray(sinks)}};
        if (capturesThis && function && queuesWithOwnerThis(function)) object["queued"] = true;
        emit(std::move(object));
    }

    // The named function a lambda or call is in (not a lambda's own).
    const FunctionDecl* enclosingFunction(const Expr* expression) {
        DynTypedNode node = DynTypedNode::create(*expression);
        for (int depth = 0; depth < 256; ++depth) {
            auto parents = _collector.context().getParents(node);
            if (parents.empty()) return nullptr;
            node = parents[0];
            if (const auto* function = node.get<FunctionDecl>()) {
                const auto* method = dyn_cast<CXXMethodDecl>(function);
                if (!method || !method->getParent()->isLambda()) return function;
            }
        }
        return nullptr;
    }

    // Whether the function queues a render command with `this` as its owner
    // (Renderer::addCommand(command, this)): the renderer holds the owner
    // until the queue is drawn.
    static bool queuesWithOwnerThis(const FunctionDecl* function) {
        struct Finder : RecursiveASTVisitor<Finder> {
            bool found = false;
            bool VisitCallExpr(CallExpr* call) {
                const FunctionDecl* callee = call->getDirectCallee();
                if (!callee || callee->getNameAsString() != "addCommand") return true;
                for (const Expr* argument : call->arguments())
                    if (isa<CXXThisExpr>(argument->IgnoreParenImpCasts())) found = true;
                return true;
            }
        } finder;
        if (function->getBody()) finder.TraverseStmt(function->getBody());
        return finder.found;
    }

    void describeFunction(const FunctionDecl* function, const std::string& file) {
        struct Body : RecursiveASTVisitor<Body> {
            std::set<std::string> calls, reads;
            bool scope = false;
            std::map<const ParmVarDecl*, unsigned> callables;
            std::map<unsigned, std::vector<const DeclRefExpr*>> uses;
            Collector* collector = nullptr;
            bool shouldVisitLambdaBody() const { return true; }

            void edge(const FunctionDecl* callee) {
                if (!callee) return;
                const std::string read = fileRead(callee);
                if (!read.empty()) reads.insert(read);
                if (!collector->projectFile(patternOf(callee)->getLocation()).empty()) calls.insert(functionId(callee));
            }
            bool VisitCallExpr(CallExpr* call) {
                edge(call->getDirectCallee());
                return true;
            }
            bool VisitCXXConstructExpr(CXXConstructExpr* construct) {
                edge(construct->getConstructor());
                return true;
            }
            bool VisitDeclRefExpr(DeclRefExpr* reference) {
                if (const auto* callee = dyn_cast<FunctionDecl>(reference->getDecl())) edge(callee);
                if (const auto* parameter = dyn_cast<ParmVarDecl>(reference->getDecl())) {
                    auto found = callables.find(parameter);
                    if (found != callables.end()) uses[found->second].push_back(reference);
                }
                return true;
            }
            bool VisitMemberExpr(MemberExpr* member) {
                if (const auto* callee = dyn_cast<FunctionDecl>(member->getMemberDecl())) edge(callee);
                return true;
            }
            bool VisitVarDecl(VarDecl* variable) {
                const auto* record = variable->getType().getCanonicalType()->getAsCXXRecordDecl();
                if (record && qualifiedName(record) == "ge::LoadBudget::Scope") scope = true;
                return true;
            }
        } body;
        body.collector = &_collector;
        for (unsigned i = 0; i < function->getNumParams(); ++i) {
            const ParmVarDecl* parameter = function->getParamDecl(i);
            QualType type = parameter->getType().getNonReferenceType();
            if (isStdFunction(type) || type->getAs<TemplateTypeParmType>())
                body.callables[parameter] = i;
        }
        body.TraverseStmt(function->getBody());
        if (const auto* constructor = dyn_cast<CXXConstructorDecl>(function))
            for (const CXXCtorInitializer* init : constructor->inits()) body.TraverseStmt(init->getInit());

        const FunctionDecl* first = function->getCanonicalDecl();
        std::string access = "none";
        if (const auto* method = dyn_cast<CXXMethodDecl>(first)) {
            access = method->getAccess() == AS_public ? "public" : method->getAccess() == AS_protected ? "protected"
                                                                                                        : "private";
            if (method->getParent()->isLocalClass() || !method->getParent()->isExternallyVisible()) access = "local";
        } else if (function->isExternallyVisible() && !function->isInAnonymousNamespace()) {
            access = "external";
        }
        const std::string declaredIn = _collector.projectFile(first->getLocation());
        llvm::json::Object object{{"k", "fn"},
                                  {"id", functionId(function)},
                                  {"n", qualifiedName(function)},
                                  {"f", file},
                                  {"l", _collector.lineOf(function->getLocation())},
                                  {"d", declaredIn},
                                  {"a", access},
                                  {"np", function->getNumParams()},
                                  {"x", isa<CXXConstructorDecl>(function) || isa<CXXDestructorDecl>(function)},
                                  {"calls", toArray(body.calls)}};
        if (const auto* method = dyn_cast<CXXMethodDecl>(function))
            object["cls"] = qualifiedName(method->getParent());
        if (body.scope) object["scope"] = true;
        if (!body.reads.empty()) object["reads"] = toArray(body.reads);
        emit(std::move(object));

        for (const auto& entry : body.uses) {
            std::set<std::string> sinks;
            for (const DeclRefExpr* use : entry.second) _destinations.of(use, sinks);
            if (sinks.empty()) continue;
            emit(llvm::json::Object{{"k", "keeps"},
                                    {"id", functionId(function)},
                                    {"n", function->getNameAsString()},
                                    {"i", entry.first},
                                    {"s", toArray(sinks)}});
        }
    }

    // A read of a file outside FileUtils: C's opens and the standard file
    // streams that read.
    static std::string fileRead(const FunctionDecl* callee) {
        const std::string name = qualifiedName(callee);
        static const std::set<std::string> opens = {"fopen", "fopen64", "freopen", "std::fopen", "std::freopen"};
        if (opens.count(name)) return name;
        if (const auto* method = dyn_cast<CXXMethodDecl>(callee)) {
            const std::string owner = qualifiedName(method->getParent());
            if (owner == "std::basic_ifstream" || owner == "std::basic_fstream" || owner == "std::basic_filebuf") {
                if (method->getNameAsString() == "open" || (isa<CXXConstructorDecl>(method) && method->getNumParams() > 0 &&
                                                            !cast<CXXConstructorDecl>(method)->isCopyOrMoveConstructor()))
                    return owner;
            }
        }
        return {};
    }

    Collector& _collector;
    Destinations _destinations;
    llvm::raw_ostream& _out;
};

class FactsConsumer : public ASTConsumer {
public:
    FactsConsumer(const Options& options, llvm::raw_ostream& out) : _options(options), _out(out) {}
    void HandleTranslationUnit(ASTContext& context) override {
        Collector collector(context, _options);
        FactsVisitor visitor(collector, _out);
        visitor.TraverseDecl(context.getTranslationUnitDecl());
    }

private:
    const Options& _options;
    llvm::raw_ostream& _out;
};

class FactsAction : public ASTFrontendAction {
public:
    FactsAction(const Options& options, llvm::raw_ostream& out) : _options(options), _out(out) {}
    std::unique_ptr<ASTConsumer> CreateASTConsumer(CompilerInstance&, StringRef) override {
        return std::make_unique<FactsConsumer>(_options, _out);
    }
    void EndSourceFileAction() override {
        if (_options.depfile.empty()) return;
        std::error_code error;
        llvm::raw_fd_ostream dep(_options.depfile, error);
        if (error) return;
        dep << _options.output << ":";
        const SourceManager& sources = getCompilerInstance().getSourceManager();
        for (auto it = sources.fileinfo_begin(); it != sources.fileinfo_end(); ++it) {
            // Real paths: a header found through "dir/../" may name a
            // folder that exists only before the ".." is taken lexically.
            std::string name = std::string(it->first->getName());
            llvm::SmallString<256> real;
            if (!llvm::sys::fs::real_path(name, real)) name = std::string(real.str());
            std::string escaped;
            for (char c : name) {
                if (c == ' ') escaped += '\\';
                escaped += c;
            }
            dep << " \\\n  " << escaped;
        }
        dep << "\n";
    }

private:
    const Options& _options;
    llvm::raw_ostream& _out;
};

int usage() {
    llvm::errs() << "usage: ge-ast-facts --root DIR --under SUBDIR... -o FACTS [--depfile DEP] -- COMPILER ARGS...\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (i + 1 >= argc) return usage();
        if (arg == "--root") options.root = argv[++i];
        else if (arg == "--under") options.under.push_back(argv[++i]);
        else if (arg == "-o") options.output = argv[++i];
        else if (arg == "--depfile") options.depfile = argv[++i];
        else return usage();
    }
    if (options.root.empty() || options.output.empty() || options.under.empty() || i >= argc) return usage();

    // The compile command, as a syntax-only run of clang: the output file
    // and the compile-only flag go, clang's own headers come from its
    // resource folder, and warnings are the build's business.
    std::vector<std::string> command = {"clang++"};
    for (int k = i + 1; k < argc; ++k) {
        const std::string arg = argv[k];
        if (arg == "-o") {
            ++k;
            continue;
        }
        if (arg == "-c" || arg.rfind("-fsanitize", 0) == 0 || arg.rfind("-fno-sanitize", 0) == 0) continue;
        command.push_back(arg);
    }
    std::string source;
    for (int k = i + 1; k < argc; ++k)
        if (argv[k][0] != '-' && k > i + 1 && std::string(argv[k - 1]) != "-o") source = argv[k];
    command.push_back("-fsyntax-only");
    command.push_back("-w");
    command.push_back("-resource-dir=" GE_CLANG_RESOURCE_DIR);

    const std::string partial = options.output + ".partial";
    std::error_code error;
    llvm::raw_fd_ostream out(partial, error);
    if (error) {
        llvm::errs() << "ge-ast-facts: cannot write " << partial << ": " << error.message() << "\n";
        return 1;
    }
    llvm::IntrusiveRefCntPtr<FileManager> files(new FileManager(FileSystemOptions()));
    tooling::ToolInvocation invocation(command, std::make_unique<FactsAction>(options, out), files.get());
    const bool parsed = invocation.run();
    out.close();
    if (!parsed) {
        llvm::errs() << "ge-ast-facts: the translation unit did not parse: " << source << "\n";
        llvm::sys::fs::remove(partial);
        return 1;
    }
    if (std::error_code renamed = llvm::sys::fs::rename(partial, options.output)) {
        llvm::errs() << "ge-ast-facts: cannot write " << options.output << ": " << renamed.message() << "\n";
        return 1;
    }
    return 0;
}
