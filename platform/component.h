// The component model the engine and the wizard build on: a component has an owner
// that destroys it, hears when other components go away, and knows whether it is
// being loaded or destroyed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class TOperation { opInsert, opRemove };

class TComponent {
public:
    explicit TComponent(TComponent* owner);
    virtual ~TComponent();
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return owner_; }
    const std::string& Name() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }
    virtual const char* ClassName() const { return "TComponent"; }

    bool Loading() const { return loading_; }
    bool Destroying() const { return destroying_; }

    // Brackets the reading of stored settings: BeginLoading, set properties, then
    // Loaded runs once.
    void BeginLoading() { loading_ = true; }
    void EndLoading() {
        loading_ = false;
        Loaded();
    }

    // Tell every component of the same owner (and this one's owned components) that
    // a component was inserted or is being removed.
    void FreeNotification(TComponent* other);
    void RemoveFreeNotification(TComponent* other);

protected:
    virtual void Loaded() {}
    virtual void Notification(TComponent* component, TOperation operation);
    // Destructors of derived classes call this first so that overrides still see
    // the component as destroying.
    void MarkDestroying() { destroying_ = true; }

private:
    void InsertComponent(TComponent* c);
    void RemoveComponent(TComponent* c);

    TComponent* owner_ = nullptr;
    std::string name_;
    std::vector<TComponent*> components_;
    std::vector<TComponent*> freeNotifies_;
    bool loading_ = false;
    bool destroying_ = false;
};
