/*
 * Keeps components in their owner's list and links those that want to hear of each other's
 * removal. The constructor enters a new component with its owner, which tells the siblings; the
 * destructor tells the linked components, deletes the owned ones and then leaves the owner's list.
 */
#include "platform/component.h"

#include <algorithm>

TComponent::TComponent(TComponent* owner) {
    if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
    destroying_ = true;
    // Tell those that asked to hear of our removal.
    auto notifies = freeNotifies_;
    // Walks a copy, since a Notification override may change freeNotifies_ during the loop.
    for (TComponent* c : notifies) {
        c->RemoveFreeNotification(this);
        c->Notification(this, TOperation::opRemove);
    }
    // Owned components go first, newest last as the owner created them.
    while (!components_.empty()) {
        TComponent* c = components_.back();
        components_.pop_back();
        // With owner_ cleared, the child's destructor skips RemoveComponent and leaves this list
        // alone.
        c->owner_ = nullptr;
        delete c;
    }
    if (owner_) owner_->RemoveComponent(this);
}

// Runs inside c's base constructor, so a sibling hearing opInsert must not yet use c as its
// derived type.
void TComponent::InsertComponent(TComponent* c) {
    c->owner_ = this;
    components_.push_back(c);
    for (TComponent* other : components_)
        if (other != c) other->Notification(c, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent* c) {
    components_.erase(std::remove(components_.begin(), components_.end(), c), components_.end());
    for (TComponent* other : components_) other->Notification(c, TOperation::opRemove);
    c->owner_ = nullptr;
}

void TComponent::Notification(TComponent* component, TOperation operation) {
    if (operation == TOperation::opRemove)
        freeNotifies_.erase(std::remove(freeNotifies_.begin(), freeNotifies_.end(), component), freeNotifies_.end());
}

void TComponent::FreeNotification(TComponent* other) {
    if (!other || other == this) return;
    if (std::find(freeNotifies_.begin(), freeNotifies_.end(), other) == freeNotifies_.end())
        freeNotifies_.push_back(other);
    // The link goes both ways, so whichever dies first tells the other.
    if (std::find(other->freeNotifies_.begin(), other->freeNotifies_.end(), this) == other->freeNotifies_.end())
        other->freeNotifies_.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* other) {
    freeNotifies_.erase(std::remove(freeNotifies_.begin(), freeNotifies_.end(), other), freeNotifies_.end());
}
