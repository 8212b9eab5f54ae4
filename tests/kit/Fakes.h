/*
 * Simulator-side objects with the least behaviour the kit's tests need. The field classes share an
 * Object-based base that gives fixed answers about view, state and direction. The simple field
 * holds one AnySimple, and the array field holds a vector of them with bounds-checked access.
 * FakePublication ignores every publish call and returns only fields that a test put in with add.
 * FakeSimulator keeps the factories registered with it and answers every other call with nothing
 * or nullptr.
 */
#pragma once
// Small stand-ins of the simulator side for the kit's tests.
#include <memory>
#include <string>
#include <vector>

#include "Smp/IPublication.h"
#include "Smp/ISimpleArrayField.h"
#include "Smp/ISimpleField.h"
#include "Smp/ISimulator.h"
#include "tarnkit/Collection.h"
#include "tarnkit/Object.h"

namespace kittest {

// A field object: name, no storage.
class FakeFieldBase : public tarnkit::Object, public virtual Smp::IField {
  public:
    // Every fake field has an empty description and no parent.
    explicit FakeFieldBase(Smp::String8 name) : tarnkit::Object(name, "", nullptr, false) {}
    void Restore(Smp::IStorageReader*) override {}
    void Store(Smp::IStorageWriter*) override {}
    // Fixed answers: visible in every view, part of the state, neither input nor output, and no
    // type object.
    Smp::ViewKind GetView() const override { return Smp::ViewKind::VK_All; }
    Smp::Bool IsState() const override { return true; }
    Smp::Bool IsInput() const override { return false; }
    Smp::Bool IsOutput() const override { return false; }
    const Smp::Publication::IType* GetType() const override { return nullptr; }
};

// A simple field holding one value.
class FakeSimpleField : public FakeFieldBase, public virtual Smp::ISimpleField {
  public:
    FakeSimpleField(Smp::String8 name, const Smp::AnySimple& value)
        : FakeFieldBase(name), value_(value) {}
    // Follows the value currently held, so SetValue with a value of another kind changes the
    // reported kind.
    Smp::PrimitiveTypeKind GetPrimitiveTypeKind() const override { return value_.GetType(); }
    Smp::AnySimple GetValue() const override { return value_; }
    void SetValue(const Smp::AnySimple& v) override { value_ = v; }

  private:
    Smp::AnySimple value_;
};

// A simple-array field holding its elements.
class FakeArrayField : public FakeFieldBase, public virtual Smp::ISimpleArrayField {
  public:
    FakeArrayField(Smp::String8 name, std::vector<Smp::AnySimple> values)
        : FakeFieldBase(name), values_(std::move(values)) {}
    Smp::UInt64 GetSize() const override { return values_.size(); }
    // vector::at throws std::out_of_range for an index at or past the size.
    Smp::AnySimple GetValue(Smp::UInt64 index) const override { return values_.at(index); }
    void SetValue(Smp::UInt64 index, const Smp::AnySimple& v) override { values_.at(index) = v; }
    // Copies elements offset to offset+length-1 into out; out must hold length elements, and a
    // range past the end throws.
    void GetValues(Smp::UInt64 length, Smp::AnySimple* out, Smp::UInt64 offset) const override {
        for (Smp::UInt64 i = 0; i < length; ++i) {
            out[i] = values_.at(offset + i);
        }
    }
    // Overwrites the first length elements, starting at index 0; length must not exceed the size.
    void SetValues(Smp::UInt64 length, const Smp::AnySimple* in) override {
        for (Smp::UInt64 i = 0; i < length; ++i) {
            values_.at(i) = in[i];
        }
    }

  private:
    std::vector<Smp::AnySimple> values_;
};

// A receiver that only hands out the fields a test gave it.
class FakePublication : public Smp::IPublication {
  public:
// Expands to one empty PublishField override per primitive type; the #undef keeps the macro name
// out of files that include this header.
#define KITTEST_PUBLISH_FIELD(T)                                                           \
    void PublishField(Smp::String8, Smp::String8, T*, Smp::ViewKind, Smp::Bool, Smp::Bool, \
                      Smp::Bool) override {}
    KITTEST_PUBLISH_FIELD(Smp::Char8)
    KITTEST_PUBLISH_FIELD(Smp::Bool)
    KITTEST_PUBLISH_FIELD(Smp::Int8)
    KITTEST_PUBLISH_FIELD(Smp::UInt8)
    KITTEST_PUBLISH_FIELD(Smp::Int16)
    KITTEST_PUBLISH_FIELD(Smp::UInt16)
    KITTEST_PUBLISH_FIELD(Smp::Int32)
    KITTEST_PUBLISH_FIELD(Smp::UInt32)
    KITTEST_PUBLISH_FIELD(Smp::Int64)
    KITTEST_PUBLISH_FIELD(Smp::UInt64)
    KITTEST_PUBLISH_FIELD(Smp::Float32)
    KITTEST_PUBLISH_FIELD(Smp::Float64)
#undef KITTEST_PUBLISH_FIELD
    void PublishField(Smp::String8, Smp::String8, void*, const Smp::Uuid&, Smp::ViewKind, Smp::Bool,
                      Smp::Bool, Smp::Bool) override {}
    void PublishArray(Smp::String8, Smp::String8, Smp::Int64, void*, Smp::PrimitiveTypeKind,
                      Smp::ViewKind, Smp::Bool, Smp::Bool, Smp::Bool) override {}
    // Returns nullptr, so no nested structure can be published into.
    Smp::IPublication* PublishStructure(Smp::String8, Smp::String8, Smp::ViewKind, Smp::Bool,
                                        Smp::Bool, Smp::Bool) override {
        return nullptr;
    }
    Smp::IField* GetField(Smp::String8 fullName) const override {
        return fields_.at(fullName);
    }
    const Smp::FieldCollection* GetFields() const override {
        return &fields_;
    }

    // The only way fields enter fields_; none of the publish calls above adds one.
    void add(Smp::IField* field) {
        fields_.append(field);
    }

  private:
    tarnkit::OwnedCollection<Smp::IField> fields_;
};

// A simulator that records the factories registered with it and does nothing else.
class FakeSimulator : public tarnkit::Object, public virtual Smp::ISimulator {
  public:
    // The fake simulator is named "sim", with no parent.
    FakeSimulator() : tarnkit::Object("sim", "fake simulator", nullptr, false) {}
    const Smp::ContainerCollection* GetContainers() const override { return &containers_; }
    Smp::IContainer* GetContainer(Smp::String8) const override { return nullptr; }
    void Initialise() override {}
    void Publish() override {}
    void Configure() override {}
    void Connect() override {}
    void Run() override {}
    void Hold(Smp::Bool) override {}
    void Store(Smp::String8) override {}
    void Restore(Smp::String8) override {}
    void Reconnect(Smp::IComponent*) override {}
    void Exit() override {}
    void Abort() override {}
    // Always reports the building state, whatever was called before.
    Smp::SimulatorStateKind GetState() const override {
        return Smp::SimulatorStateKind::SSK_Building;
    }
    void AddInitEntryPoint(Smp::IEntryPoint*) override {}
    void AddModel(Smp::IModel*) override {}
    void AddService(Smp::IService*) override {}
    Smp::IService* GetService(Smp::String8) const override { return nullptr; }
    Smp::Services::ILogger* GetLogger() const override { return nullptr; }
    Smp::Services::ITimeKeeper* GetTimeKeeper() const override { return nullptr; }
    Smp::Services::IScheduler* GetScheduler() const override { return nullptr; }
    Smp::Services::IEventManager* GetEventManager() const override { return nullptr; }
    Smp::Services::IResolver* GetResolver() const override { return nullptr; }
    Smp::Services::ILinkRegistry* GetLinkRegistry() const override { return nullptr; }
    // The only method that keeps what it is given; GetFactories returns this same collection, and
    // FactoryTest compares it with the package's list.
    void RegisterFactory(Smp::IFactory* factory) override { factories_.append(factory); }
    Smp::IComponent* CreateInstance(const Smp::Uuid&, Smp::String8, Smp::String8,
                                    Smp::IComposite*) override {
        return nullptr;
    }
    // Does not search factories_; registered factories are reachable only through GetFactories.
    Smp::IFactory* GetFactory(const Smp::Uuid&) const override { return nullptr; }
    const Smp::FactoryCollection* GetFactories() const override { return &factories_; }
    void LoadLibrary(Smp::String8, Smp::LibraryLoadingFlag) override {}

  private:
    // Nothing adds to containers_, so GetContainers always returns an empty collection.
    tarnkit::Collection<Smp::IContainer> containers_;
    tarnkit::Collection<Smp::IFactory> factories_;
};

}  // namespace kittest
