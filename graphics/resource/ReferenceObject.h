#pragma once
// A reference count whose first reference builds the object and whose last release hands it over.
class CReferenceObject
{
public:
    CReferenceObject() = default;
    virtual ~CReferenceObject() = default;
    CReferenceObject(const CReferenceObject&) = delete;
    CReferenceObject& operator=(const CReferenceObject&) = delete;

    // OnConstruct first when the count is 0.
    void AddReference();
    void AddReferenceOnly() { ++m_refCount; }
    // At a count of 1 or less (also 0 already) the count becomes 0 and OnSelfDestruct runs.
    void Release();
    int GetReferenceCount() const { return m_refCount; }
    bool IsUnreferenced() const { return m_refCount <= 0; }

protected:
    virtual void OnConstruct() { m_bDestructed = false; }
    // Deletes the object, once: a second release at 0 finds the destroyed flag and does nothing.
    virtual void OnSelfDestruct();

private:
    int m_refCount = 0;
    bool m_bDestructed = false;
};

// Points at pNew with a reference taken on it, after releasing the old one (the new one first, so the same object
// never drops to 0 on the way).
template <typename T>
void ReplaceReference(T*& rpHeld, T* pNew)
{
    if (pNew)
        pNew->AddReference();
    if (rpHeld)
        rpHeld->Release();
    rpHeld = pNew;
}
