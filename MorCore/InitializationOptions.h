#pragma once
// Options of the core component's start-up: the failed-assertion action that every component
// start-up installs.

namespace mor {

class InitializationOptionsPrivate;

class InitializationOptions
{
public:
    // The failed-assertion action in the public numbering (which differs from the foundation's).
    enum FailedAssertAction
    {
        FAILED_ASSERT_CONTINUE = 0,
        FAILED_ASSERT_THROW = 1,
        FAILED_ASSERT_CONSOLE = 2,
        FAILED_ASSERT_DIALOG = 3
    };

    // The dialog action.
    InitializationOptions();
    InitializationOptions(const InitializationOptions& other);
    InitializationOptions& operator=(const InitializationOptions& other);
    ~InitializationOptions();

    // The action in the public numbering; an unknown stored value is reported and gives 0.
    int failedAssertAction() const;
    // Stores an action given in the public numbering; an unknown value is reported and gives
    // the foundation's CONTINUE.
    void setFailedAssertAction(int publicAction);

    // The stored action in the foundation's numbering (gzn::FailedAssertAction).
    int gznFailedAssertAction() const;

private:
    InitializationOptionsPrivate* m_private; // never null
};

} // namespace mor
