// A host that loads ovoauthsdk at run time instead of linking it: twice it opens the library, starts
// it, GETs the address it is given, stops it and closes it. After each stop the process has no thread
// but its own. Prints "round <n>: <status>" per round and the threads left over, if any.
//
//     dlopen_host <library file> <address>
#include <dirent.h>
#include <dlfcn.h>
#include <stdio.h>
#include <unistd.h>
#include <vantor/vantor.h>

#include <chrono>
#include <string>
#include <thread>

#include "FetchedResponse.h"

namespace {

// Time-out of the request: 30 s.
constexpr uint32_t kRequestTimeoutMs = 30000;

// The exported functions a round needs, by their mangled names.
struct Library {
    void* handle;
    vantor::RCode (*initialize)(const vantor::RuntimeConfig&);
    void (*terminate)();
    vantor::RCode (*createHttpSession)(vantor::http::IHttpSession*&);
    vantor::RCode (*createRequest)(vantor::http::IHttpRequest*&);
};

template <class Function>
bool find(void* handle, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(handle, name));
    return function != NULL;
}

bool open(const char* file, Library& library) {
    library.handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (library.handle == NULL) {
        printf("dlopen: %s\n", dlerror());
        return false;
    }
    return find(library.handle, "_ZN6vantor4auth10initializeERKNS_13RuntimeConfigE", library.initialize) &&
           find(library.handle, "_ZN6vantor4auth9terminateEv", library.terminate) &&
           find(library.handle, "_ZN6vantor4http17createHttpSessionERPNS0_12IHttpSessionE",
                library.createHttpSession) &&
           find(library.handle, "_ZN6vantor4http13createRequestERPNS0_12IHttpRequestE",
                library.createRequest);
}

// The status of a GET of address, 0 when none came.
unsigned get(const Library& library, const char* address) {
    vantor::types::RefPtr<vantor::http::IHttpSession> session;
    vantor::types::RefPtr<vantor::http::IHttpRequest> request;
    vantor::types::RefPtr<vantor::http::IHttpActiveRequest> active;
    FetchedResponse outcome;
    if (library.createHttpSession(session.ref()) != 2000 || library.createRequest(request.ref()) != 2000 ||
        request->setAbsoluteUri(address) != 2000 ||
        session->sendSimpleRequest(request.get(), kRequestTimeoutMs, NULL, &outcome, active.ref()) != 2000) {
        return 0;
    }
    if (!outcome.done.wait()) {
        active->abort();
        return 0;
    }
    return outcome.status;
}

// The names of the process's threads other than the main thread, space-separated.
std::string otherThreads() {
    std::string names;
    const std::string self = std::to_string(getpid());
    DIR* tasks = opendir("/proc/self/task");
    for (dirent* entry = tasks != NULL ? readdir(tasks) : NULL; entry != NULL; entry = readdir(tasks)) {
        const std::string id = entry->d_name;
        if (id == "." || id == ".." || id == self) {
            continue;
        }
        char name[64] = "";
        if (FILE* comm = fopen(("/proc/self/task/" + id + "/comm").c_str(), "r")) {
            if (fgets(name, sizeof(name), comm) == NULL) {
                name[0] = '\0';
            }
            fclose(comm);
        }
        std::string line = name;
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
        }
        names += " " + line;
    }
    if (tasks != NULL) {
        closedir(tasks);
    }
    return names;
}

// otherThreads once those that a stop joined have left the list, which takes them a moment: asks again
// while any is listed, for 10 s at the most.
std::string threadsLeftAfterStop() {
    const std::chrono::steady_clock::time_point deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string left = otherThreads();
    while (!left.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
        left = otherThreads();
    }
    return left;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s <library file> <address>\n", argv[0]);
        return 2;
    }
    bool succeeded = true;
    for (int round = 1; round <= 2; ++round) {
        Library library = {};
        if (!open(argv[1], library)) {
            return 1;
        }
        const vantor::RuntimeConfig config = {false, false, NULL};
        const vantor::RCode started = library.initialize(config);
        const unsigned status = started == 2000 ? get(library, argv[2]) : 0;
        library.terminate();
        const std::string left = threadsLeftAfterStop();
        printf("round %d: %u %u%s%s\n", round, started, status,
               left.empty() ? "" : " threads left:", left.c_str());
        succeeded = succeeded && started == 2000 && status == 200 && left.empty();
        if (dlclose(library.handle) != 0) {
            printf("dlclose: %s\n", dlerror());
            return 1;
        }
    }
    return succeeded ? 0 : 1;
}
