// The program's version texts under the names that every deliverable's tools look for.
extern const char* _corvanite_corvanite_version;
extern const char* _corvanite_corvanite_vinfo;

const char* _corvanite_version = _corvanite_corvanite_version;
const char* _corvanite_vinfo = _corvanite_corvanite_vinfo;
